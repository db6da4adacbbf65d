#pragma once
// A status bar of numbered panels, left to right: each panel holds a text, or a widget the caller puts
// into it, and reports clicks with its number. A panel may be hidden; its number stays. Main thread only.

#include <QStatusBar>
#include <QVector>

class QLabel;

class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanels(int count, QWidget *parent = nullptr);

    int count() const { return int(panels_.size()); }
    QString text(int panel) const;
    void setText(int panel, const QString &text);
    // Puts a widget in place of the panel's text.
    void setWidget(int panel, QWidget *widget);
    QWidget *panel(int panel) const;
    void setPanelVisible(int panel, bool visible);
    bool isPanelVisible(int panel) const;

signals:
    void panelClicked(int panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVector<QWidget *> panels_;
    QVector<QLabel *> labels_;
};
