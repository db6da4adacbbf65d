#pragma once
// The layout designer of our report templates (.rtm): the report's bands and components, with regions and
// sub-reports, in a tree; a property editor for the selected item (texts, position and size in
// millimetres, font, visibility, data pipeline and field, display format, calculation, page setup ...);
// adding and deleting components and groups; and a preview of the pages rendered with the data the
// report's pipelines hold. Save writes the template to a temporary file that then replaces the old one,
// so a failed save leaves the old template whole.
//
// The designer edits the Report it is given; the caller owns it with its bound pipelines and handlers
// and keeps it alive while the designer is open. A template is loaded for its layout only: pipelines that
// are not bound keep their names and the preview says which one is missing. Main thread only.

#include "platform/report/Report.h"

#include <QDialog>
#include <QVariant>

class QFormLayout;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class ReportPreview;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(Report &report, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Loads the template file into the report. A missing file is said so and starts an empty layout
    // that Save writes under that name; a damaged one is refused with its message (false).
    bool openTemplate(const QString &path);
    bool save();  // to the report's file; false (with the message shown) when it cannot be written
    bool saveAs(const QString &path);
    bool isModified() const { return modified_; }
    Report &report() const { return report_; }

    // ---- the selection: what the tree's current item stands for
    enum class ItemKind { None, Report, Band, Component };
    ItemKind selectedKind() const;
    Report *selectedReport() const;  // the report (or sub-report) the selection belongs to
    ReportBand *selectedBand() const;
    ReportGroup *selectedGroup() const;  // a group band's group
    ReportComponent *selectedComponent() const;
    bool selectComponent(const QString &name);  // the first of that name in the report walk
    bool selectBand(
        const QString &bandName);  // by the band's name, or "title", "detail" ... of the top report
    void selectReport();

    // ---- editing the selection (the property editor calls these too); false when the selected item
    // has no such property or the value does not fit
    QStringList propertyNames() const;
    QVariant propertyValue(const QString &property) const;
    bool setPropertyValue(const QString &property, const QVariant &value);
    // A new component in the selected band (or region), named after its kind; null without a band.
    ReportComponent *addComponent(ComponentKind kind);
    ReportGroup *addGroup(const QString &field);  // innermost group of the selected report
    bool deleteSelected();                        // a component, or a group with its bands

    // ---- the preview
    void refreshPreview();
    QString previewError() const { return previewError_; }
    ReportPreview *preview() const { return preview_; }
    QTreeWidget *tree() const { return tree_; }

protected:
    void done(int result) override;  // asks to save changes first

private:
    struct Item;
    void buildUi();
    void rebuildTree();
    void addReportItems(QTreeWidgetItem *parent, Report &report);
    void addComponentItems(QTreeWidgetItem *parent, Report &report, ReportBand &band,
                           std::vector<std::unique_ptr<ReportComponent>> &components);
    void rebuildProperties();
    QWidget *listEditor(const Item &item, const QString &p, const QVariant &value);
    // The parts of setPropertyValue, by the kind of the selected item: whether the value was taken;
    // structural is set when the tree's texts change.
    bool setReportProperty(Report &r, const QString &p, const QVariant &value, bool &structural);
    bool setBandProperty(const Item &item, const QString &p, const QVariant &value, bool &structural);
    bool setComponentProperty(ReportComponent &c, const QString &p, const QVariant &value, bool &structural);
    bool setComponentLook(ReportComponent &c, const QString &p, const QVariant &value);
    void changed();
    const Item *currentItem() const;
    void reselect(const void *target);
    QString uniqueName(const QString &base) const;

    Report &report_;
    bool modified_ = false;
    QString previewError_;
    QTreeWidget *tree_ = nullptr;
    QWidget *propertyPanel_ = nullptr;
    QFormLayout *properties_ = nullptr;
    ReportPreview *preview_ = nullptr;
    QLabel *status_ = nullptr;
    QTimer *previewTimer_ = nullptr;
    std::vector<std::unique_ptr<Item>> items_;
};

// Opens the designer modally on the template file (ExecModal, object name "ReportDesigner"); the result
// of the dialog.
int DesignReportTemplate(Report &report, const QString &path, QWidget *parent = nullptr);
