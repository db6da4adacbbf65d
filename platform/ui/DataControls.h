#pragma once
// Editors bound to one field of a DataSource. Each editor shows the field of the active record, starts an
// edit of the dataset when the user changes it (unless read-only) and writes its value into the field when
// it loses focus, when Enter is pressed or when the dataset is about to post. Editors never own the source,
// the dataset or a lookup list; those must outlive the editor or be unbound first. Main thread only.
//
// DataEditor is the common, non-QObject part; screens find bound editors with dynamic_cast to switch them
// read-only as a group (setReadOnlyState).

#include "platform/data/DataSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextEdit>
#include <QTimeEdit>

#include <functional>

class DataSet;
class Field;
class QButtonGroup;
class QToolButton;

// Forwards a source's notifications to a std::function (for widgets that hold a link as a member).
class FunctionLink : public DataLink {
public:
    std::function<void(DataEvent, Field *)> onEvent;
    std::function<void()> onHoldEnded;
    void DataEventFired(DataEvent event, Field *field) override {
        if (onEvent)
            onEvent(event, field);
    }
    void HoldEnded() override {
        if (onHoldEnded)
            onHoldEnded();
    }
};

// The entry of a look-up list that a typed text names, each entry given by the texts it shows (its code
// first): the entry whose code is the text, ignoring case; else the one entry with a text that is it; else
// the one entry with a text that starts with it; else the one entry with a text containing it.
// kNoEntry when no entry has the text, kManyEntries when it could mean more than one.
constexpr int kNoEntry = -1;
constexpr int kManyEntries = -2;
int LookupEntryOf(const QList<QStringList> &entries, const QString &typed);
// The refusal of a typed text that names no single entry of the list called what.
QString LookupRefusal(int entry, const QString &typed, const QString &what);

class DataEditor {
public:
    DataEditor();
    virtual ~DataEditor();

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return link_.Source(); }
    void setDataField(const QString &name);
    const QString &dataField() const { return fieldName_; }
    // The bound field when the source has an open dataset with it, else null.
    Field *field() const;

    virtual void setReadOnlyState(bool readOnly) = 0;
    virtual bool readOnlyState() const = 0;
    // True for an editor with a button part (read-only walk also disables it).
    virtual bool hasButton() const { return false; }

    // Writes a pending change into the field now (also done on focus loss and before a post).
    void commit();
    // Shows the field's value again, dropping a pending change.
    void reload();

protected:
    virtual void showValue(Field *field) = 0;  // field null: show empty
    virtual void storeValue(Field &field) = 0;
    // Called by the widget when the user changes its content: puts the dataset into edit. False when
    // the change must be refused (read-only, no dataset, dataset read-only).
    bool userChanging();
    bool loading() const { return loading_; }

private:
    void onDataEvent(DataEvent event, Field *field);
    FunctionLink link_;
    QString fieldName_;
    bool pending_ = false;
    bool loading_ = false;
    bool storing_ = false;
    bool entering_ = false;  // the user's change puts the dataset into edit (or into a new row)
};

// Text editor: optional upper case, input mask (QLineEdit's), length limited to the field's size.
class DBTextEdit : public QLineEdit, public DataEditor {
    Q_OBJECT
public:
    explicit DBTextEdit(QWidget *parent = nullptr);
    void setUpperCase(bool on) { upperCase_ = on; }
    bool upperCase() const { return upperCase_; }
    void setReadOnlyState(bool readOnly) override { setReadOnly(readOnly); }
    bool readOnlyState() const override { return isReadOnly(); }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool upperCase_ = false;
};

// Text editor with a button at its right; the button emits buttonClicked (the screen opens a search).
class DBButtonEdit : public DBTextEdit {
    Q_OBJECT
public:
    explicit DBButtonEdit(QWidget *parent = nullptr);
    bool hasButton() const override { return true; }
    QToolButton *button() const { return button_; }
    void setReadOnlyState(bool readOnly) override;
signals:
    void buttonClicked();

private:
    QToolButton *button_;
};

// Number editor that takes a plain number or a small arithmetic expression ("12*3+4") and shows the field's
// display format while it has no focus.
class DBCalcEdit : public QLineEdit, public DataEditor {
    Q_OBJECT
public:
    explicit DBCalcEdit(QWidget *parent = nullptr);
    void setReadOnlyState(bool readOnly) override { setReadOnly(readOnly); }
    bool readOnlyState() const override { return isReadOnly(); }
    // Evaluates + - * / and parentheses; false when the text is not such an expression.
    static bool evaluate(const QString &text, double &result);

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString displayText_;
};

// Date editor; a null date shows blank (the minimum date stands for null).
class DBDateEdit : public QDateEdit, public DataEditor {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    void setReadOnlyState(bool readOnly) override;
    bool readOnlyState() const override { return isReadOnly(); }
    QDate value() const;  // null when blank
    void setValue(const QDate &date);
    // The month and year a date typed into the blank editor starts from (today when not set); the
    // screen gives the document's own date where it has one.
    void setTypingBase(const QDate &date) { typingBase_ = date; }
    QDate typingBase() const { return typingBase_; }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;  // Delete on a selected whole text clears

private:
    void typeFromFirstSection();
    QDate typingBase_;
};

class DBTimeEdit : public QTimeEdit, public DataEditor {
    Q_OBJECT
public:
    explicit DBTimeEdit(QWidget *parent = nullptr);
    void setReadOnlyState(bool readOnly) override { setReadOnly(readOnly); }
    bool readOnlyState() const override { return isReadOnly(); }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// Spin editor; decimals follow the field (0 for integers) unless set.
class DBSpinEdit : public QDoubleSpinBox, public DataEditor {
    Q_OBJECT
public:
    explicit DBSpinEdit(QWidget *parent = nullptr);
    void setReadOnlyState(bool readOnly) override { setReadOnly(readOnly); }
    bool readOnlyState() const override { return isReadOnly(); }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// Check box storing valueChecked / valueUnchecked (for text fields "Y"/"N" by default, else true/false).
class DBCheckBox : public QCheckBox, public DataEditor {
    Q_OBJECT
public:
    explicit DBCheckBox(const QString &text = {}, QWidget *parent = nullptr);
    void setValues(const QVariant &checked, const QVariant &unchecked);
    void setReadOnlyState(bool readOnly) override;
    bool readOnlyState() const override { return readOnly_; }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void nextCheckState() override;

private:
    QVariant checked_, unchecked_;
    bool readOnly_ = false;
};

// Radio group: one button per item; the field holds the value of the checked item (or null).
class DBRadioGroup : public QGroupBox, public DataEditor {
    Q_OBJECT
public:
    explicit DBRadioGroup(const QString &title = {}, QWidget *parent = nullptr);
    void addItem(const QString &caption, const QVariant &value);
    int itemIndex() const;  // -1 when none is checked
    void setItemIndex(int index);
    void setReadOnlyState(bool readOnly) override;
    bool readOnlyState() const override { return readOnly_; }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;

private:
    QButtonGroup *group_;
    QList<QVariant> values_;
    bool readOnly_ = false;
};

// Lookup combo: the field holds a key of the list dataset; the list shows listFields (the first is the
// text shown in the box). Typing filters the drop-down to rows containing the typed text in any list
// field, the first of them marked for Enter to take; what is typed while the rows are open goes on into
// the text. With clearOnDelete, Delete empties the field.
class DBLookupCombo : public QComboBox, public DataEditor {
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget *parent = nullptr);
    void setListSource(DataSet *list, const QString &keyField, const QString &listFields);
    void setClearOnDelete(bool on) { clearOnDelete_ = on; }
    void reloadList();  // after the list dataset changed
    QVariant keyValue() const;
    void setKeyValue(const QVariant &key);
    void setReadOnlyState(bool readOnly) override;
    bool readOnlyState() const override { return readOnly_; }
    // Rows of the list (indexes into the list's items) whose fields contain text, ignoring case.
    QList<int> matches(const QString &text) const;

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;  // the shown entry selected: typing replaces it
    void focusOutEvent(QFocusEvent *event) override;
    void showPopup() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFilter(const QString &text);
    void fillRows();
    DataSet *list_ = nullptr;
    // The list's opening, reopening and changed rows reach the box's rows.
    DataSource listSource_;
    FunctionLink listLink_;
    QString keyField_;
    QStringList listFields_;
    QList<QVariant> keys_;
    QList<QStringList> rows_;
    bool clearOnDelete_ = false;
    bool readOnly_ = false;
    bool filling_ = false;
};

class DBMemo : public QPlainTextEdit, public DataEditor {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    void setReadOnlyState(bool readOnly) override { setReadOnly(readOnly); }
    bool readOnlyState() const override { return isReadOnly(); }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// Rich text kept as HTML in a text or memo field; plain text in the field is shown as such.
class DBRichEdit : public QTextEdit, public DataEditor {
    Q_OBJECT
public:
    explicit DBRichEdit(QWidget *parent = nullptr);
    void setReadOnlyState(bool readOnly) override { setReadOnly(readOnly); }
    bool readOnlyState() const override { return isReadOnly(); }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// Picture from a blob field (any format Qt reads). loadFromFile/clear change the field.
class DBImage : public QLabel, public DataEditor {
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);
    bool loadFromFile(const QString &path);  // false when the file is no picture or cannot be written
    void clearImage();
    bool hasImage() const { return !bytes_.isEmpty(); }
    void setReadOnlyState(bool readOnly) override { readOnly_ = readOnly; }
    bool readOnlyState() const override { return readOnly_; }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;

private:
    QByteArray bytes_;
    bool readOnly_ = false;
};

class DBTrackBar : public QSlider, public DataEditor {
    Q_OBJECT
public:
    explicit DBTrackBar(QWidget *parent = nullptr);
    void setReadOnlyState(bool readOnly) override;
    bool readOnlyState() const override { return readOnly_; }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;

private:
    bool readOnly_ = false;
};

// Most-recently-used list kept in a text file, one entry a line, newest first, at most maxCount.
class MruList {
public:
    explicit MruList(QString path = {}, int maxCount = 10);
    const QString &path() const { return path_; }
    void setPath(const QString &path);
    int maxCount() const { return maxCount_; }
    void setMaxCount(int count);
    const QStringList &items() const { return items_; }
    void add(const QString &text);  // moves it to the front; blank text is ignored; saves
    void clear();                   // saves
    bool save() const;              // false when the file cannot be written

private:
    void load();
    QString path_;
    int maxCount_;
    QStringList items_;
};

// Editable combo whose drop-down is an MRU list; each committed text goes to the front of the list.
class DBMruEdit : public QComboBox, public DataEditor {
    Q_OBJECT
public:
    explicit DBMruEdit(QWidget *parent = nullptr);
    MruList &mru() { return mru_; }
    void setMruFile(const QString &path, int maxCount = 10);
    void setUpperCase(bool on) { upperCase_ = on; }
    void setReadOnlyState(bool readOnly) override;
    bool readOnlyState() const override { return readOnly_; }

protected:
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refill();
    MruList mru_;
    bool upperCase_ = false;
    bool readOnly_ = false;
};

// First / Prior / Next / Last buttons over a data source.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget *parent = nullptr);
    ~DBNavigator() override;
    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return link_.Source(); }
    QToolButton *firstButton() const { return buttons_[0]; }
    QToolButton *priorButton() const { return buttons_[1]; }
    QToolButton *nextButton() const { return buttons_[2]; }
    QToolButton *lastButton() const { return buttons_[3]; }

private:
    void updateButtons();
    FunctionLink link_;
    QToolButton *buttons_[4];
};
