#include "DataControls.h"

#include "DateDisplay.h"
#include "UiErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QButtonGroup>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Runs a commit from an event handler: an error (a refused value) is reported, never thrown into Qt.
template <class F>
void guarded(F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        reportUiError(e);
    }
}

}  // namespace

// ---- look-up entries ------------------------------------------------------------------------------------

int LookupEntryOf(const QList<QStringList> &entries, const QString &typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return kNoEntry;
    for (int i = 0; i < entries.size(); ++i)
        if (!entries[i].isEmpty() && entries[i].first().trimmed().compare(t, Qt::CaseInsensitive) == 0)
            return i;
    // Then by the whole text, its start, anywhere in it: the first rule that some entry meets decides.
    const auto only = [&](auto meets) {
        int found = kNoEntry;
        for (int i = 0; i < entries.size(); ++i)
            if (std::any_of(entries[i].begin(), entries[i].end(),
                            [&](const QString &e) { return meets(e.trimmed()); })) {
                if (found != kNoEntry)
                    return kManyEntries;
                found = i;
            }
        return found;
    };
    for (const auto &meets : std::initializer_list<std::function<bool(const QString &)>>{
             [&](const QString &e) { return e.compare(t, Qt::CaseInsensitive) == 0; },
             [&](const QString &e) { return e.startsWith(t, Qt::CaseInsensitive); },
             [&](const QString &e) { return e.contains(t, Qt::CaseInsensitive); }})
        if (const int found = only(meets); found != kNoEntry)
            return found;
    return kNoEntry;
}

QString LookupRefusal(int entry, const QString &typed, const QString &what) {
    const QString t = typed.trimmed();
    if (entry == kManyEntries)
        return QStringLiteral(
                   "'%1' names more than one %2: type the whole code or pick it from the list (F4).")
            .arg(t, what);
    return QStringLiteral("'%1' is not a %2: type a code of the list or pick one from it (F4).").arg(t, what);
}

// ---- DataEditor ------------------------------------------------------------------------------------------

DataEditor::DataEditor() {
    link_.onEvent = [this](DataEvent e, Field *f) { onDataEvent(e, f); };
    link_.SetWaitsOnHold(true);
}

DataEditor::~DataEditor() = default;

void DataEditor::setDataSource(DataSource *source) {
    link_.SetSource(source);
    reload();
}

void DataEditor::setDataField(const QString &name) {
    fieldName_ = name;
    reload();
}

Field *DataEditor::field() const {
    DataSet *ds = link_.GetDataSet();
    if (!ds || !ds->Active() || fieldName_.isEmpty())
        return nullptr;
    return ds->FindField(fieldName_);
}

void DataEditor::commit() {
    if (!pending_)
        return;
    Field *f = field();
    if (!f || !(f->Owner()).IsEditing()) {
        pending_ = false;
        return;
    }
    storing_ = true;
    try {
        storeValue(*f);
    } catch (...) {
        storing_ = false;
        throw;  // stays pending: the user corrects the value
    }
    storing_ = false;
    pending_ = false;
}

namespace {
// A field nobody writes: worked out from others (calculated, looked up, summed) or read-only.
bool untypable(const Field &f) {
    return f.ReadOnly() || f.IsCalculated() || f.Kind() == FieldKind::Aggregate;
}
}  // namespace

void DataEditor::reload() {
    pending_ = false;
    loading_ = true;
    Field *f = field();
    // An editor of a field that takes no typing shows it as a read-only box does.
    if (f && f->IsCalculated() && !readOnlyState())
        setReadOnlyState(true);
    showValue(f);
    loading_ = false;
}

bool DataEditor::userChanging() {
    if (loading_ || storing_)
        return false;
    if (readOnlyState())
        return false;
    // An editor bound to nothing (a criterion of a report dialog) keeps what is typed.
    if (!dataSource() && fieldName_.isEmpty())
        return true;
    Field *f = field();
    if (!f || untypable(*f))
        return false;
    DataSet &ds = f->Owner();
    if (!ds.IsEditing()) {
        if (ds.ReadOnly())
            return false;
        // An empty dataset takes the change as a new row: what is typed stays in the editor, not the new
        // row's empty value.
        entering_ = true;
        try {
            dataSource()->Edit();
        } catch (const std::exception &e) {
            reportUiError(e);
        }
        entering_ = false;
        if (!ds.IsEditing()) {
            reload();
            return false;
        }
    }
    pending_ = true;
    return true;
}

void DataEditor::onDataEvent(DataEvent event, Field *f) {
    if (entering_)
        return;
    switch (event) {
        case DataEvent::UpdateData:
            commit();  // a refused value stops the post
            break;
        case DataEvent::RecordChanged:
            if (storing_)
                break;
            // A change of another field leaves this one as it was, unless this one is worked out from
            // the others (a calculated or looked-up field).
            if (f && f->FieldName().compare(fieldName_, Qt::CaseInsensitive) != 0) {
                const Field *own = field();
                if (!own || !own->IsCalculated() || pending_)
                    break;
            }
            reload();
            break;
        case DataEvent::StateChanged: {
            DataSet *ds = link_.GetDataSet();
            if (ds && !ds->IsEditing())
                reload();
            break;
        }
        default:
            if (!storing_)
                reload();
            break;
    }
}

// ---- DBTextEdit -------------------------------------------------------------------------------------------

DBTextEdit::DBTextEdit(QWidget *parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!userChanging()) {
            reload();
            return;
        }
        if (upperCase_ && text != text.toUpper()) {
            const int pos = cursorPosition();
            setText(text.toUpper());
            setCursorPosition(pos);
        }
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { guarded([this] { commit(); }); });
}

void DBTextEdit::showValue(Field *f) {
    if (f && (f->DataType() == FieldType::String || f->DataType() == FieldType::FixedChar) && f->Size() > 0)
        setMaxLength(f->Size());
    if (f && !hasFocus() && !f->OnGetText && f->DisplayFormat().isEmpty() && !f->IsNull() &&
        (f->DataType() == FieldType::Date || f->DataType() == FieldType::DateTime)) {
        // A date shown as text reads as the date editors and grids show it, not in the storage notation.
        setText(FormatDateTime(DefaultDisplayFormat(f->DataType()), f->AsDateTime()));
        setCursorPosition(0);
        return;
    }
    setText(f ? (hasFocus() ? f->Text() : f->DisplayText()) : QString());
    if (!hasFocus())
        setCursorPosition(0);  // a text wider than its box reads from its start, not its tail
}

void DBTextEdit::storeValue(Field &f) {
    f.SetText(upperCase_ ? text().toUpper() : text());
}

void DBTextEdit::focusOutEvent(QFocusEvent *event) {
    guarded([this] { commit(); });
    QLineEdit::focusOutEvent(event);
    // Left for another field, the text reads from its start again; a popup or another window keeps the place.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        setCursorPosition(0);
}

DBButtonEdit::DBButtonEdit(QWidget *parent) : DBTextEdit(parent), button_(new QToolButton(this)) {
    button_->setText(QStringLiteral("..."));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0);
    layout->addStretch();
    layout->addWidget(button_);
    setTextMargins(0, 0, 24, 0);
    connect(button_, &QToolButton::clicked, this, &DBButtonEdit::buttonClicked);
}

void DBButtonEdit::setReadOnlyState(bool readOnly) {
    setReadOnly(readOnly);
    button_->setEnabled(!readOnly);
}

// ---- DBCalcEdit -------------------------------------------------------------------------------------------

namespace {
struct ExprParser {
    QString s;
    int p = 0;
    bool ok = true;
    void skip() {
        while (p < s.size() && s[p].isSpace()) ++p;
    }
    double primary() {
        skip();
        if (p < s.size() && (s[p] == '-' || s[p] == '+')) {
            const bool neg = s[p++] == '-';
            const double v = primary();
            return neg ? -v : v;
        }
        if (p < s.size() && s[p] == '(') {
            ++p;
            const double v = sum();
            skip();
            if (p >= s.size() || s[p] != ')')
                ok = false;
            else
                ++p;
            return v;
        }
        const int start = p;
        while (p < s.size() && (s[p].isDigit() || s[p] == '.' || s[p] == ',')) ++p;
        bool good = false;
        const double v = s.mid(start, p - start).remove(',').toDouble(&good);
        if (!good)
            ok = false;
        return v;
    }
    double product() {
        double v = primary();
        for (;;) {
            skip();
            if (p < s.size() && (s[p] == '*' || s[p] == '/')) {
                const QChar op = s[p++];
                const double r = primary();
                if (op == '*')
                    v *= r;
                else if (r == 0)
                    ok = false;
                else
                    v /= r;
            } else {
                return v;
            }
        }
    }
    double sum() {
        double v = product();
        for (;;) {
            skip();
            if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
                const QChar op = s[p++];
                const double r = product();
                v = op == '+' ? v + r : v - r;
            } else {
                return v;
            }
        }
    }
};
}  // namespace

bool DBCalcEdit::evaluate(const QString &text, double &result) {
    ExprParser parser{text.trimmed()};
    if (parser.s.isEmpty())
        return false;
    result = parser.sum();
    parser.skip();
    return parser.ok && parser.p == parser.s.size();
}

DBCalcEdit::DBCalcEdit(QWidget *parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!userChanging())
            reload();
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { guarded([this] { commit(); }); });
}

void DBCalcEdit::showValue(Field *f) {
    displayText_ = f ? f->DisplayText() : QString();
    setText(f ? (hasFocus() ? f->Text() : displayText_) : QString());
}

void DBCalcEdit::storeValue(Field &f) {
    const QString t = text().trimmed();
    if (t.isEmpty()) {
        f.Clear();
        return;
    }
    double v = 0;
    if (!evaluate(t, v))
        throw DataSetError(QStringLiteral("'%1' is not a valid floating point value").arg(t));
    if (IsIntegerType(f.DataType()))
        f.SetValue(qint64(v));
    else
        f.SetAsFloat(v);
    setText(f.Text());
}

void DBCalcEdit::focusInEvent(QFocusEvent *event) {
    if (Field *f = field(); f && !isModified())
        setText(f->Text());
    QLineEdit::focusInEvent(event);
}

void DBCalcEdit::focusOutEvent(QFocusEvent *event) {
    guarded([this] { commit(); });
    if (Field *f = field())
        setText(f->DisplayText());
    QLineEdit::focusOutEvent(event);
}

// ---- typing into any date editor
namespace {

// What a date typed as one text from the day on stands for: its parts split by "/", "-", "." or a space,
// or digits alone filling the day, the month and the year in turn as the editor's sections take them
// (a day of one digit when a second would pass 31, a month likewise past 12). The month and year the text
// leaves open are base's; a year is typed in two digits (20xx) or four.
struct DateText {
    enum State { Done, Unfinished, NoDate } state = NoDate;
    QDate date;    // when Done
    int part = 0;  // the section typing goes on in
};

DateText readDateText(const QString &text, const QDate &base) {
    DateText r;
    QStringList parts;
    static const QRegularExpression separator(QStringLiteral("[/.\\- ]"));
    if (text.contains(separator)) {
        parts = text.split(separator);
    } else {
        const auto take = [&](int at, int bound) {
            if (at >= text.size())
                return 0;
            const bool two = at + 1 < text.size() && text.mid(at, 2).toInt() <= bound;
            return two ? 2 : 1;
        };
        const int day = take(0, 31);
        const int month = take(day, 12);
        parts << text.left(day);
        if (day < text.size())
            parts << text.mid(day, month);
        if (day + month < text.size())
            parts << text.mid(day + month);
    }
    const int maxLength[] = {2, 2, 4};
    if (parts.size() > 3)
        return r;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.size() > maxLength[i] || (part.isEmpty() && i + 1 < parts.size()))
            return r;
        for (const QChar ch : part)
            if (!ch.isDigit())
                return r;
    }
    r.part = int(parts.size()) - 1;
    const QString day = parts.value(0), month = parts.value(1), year = parts.value(2);
    if (day.toInt() > 31 || month.toInt() > 12 || day == QLatin1String("00") || month == QLatin1String("00"))
        return r;
    if (day.isEmpty() || day == QLatin1String("0") || month == QLatin1String("0") || year.size() == 1 ||
        year.size() == 3) {
        r.state = DateText::Unfinished;
        return r;
    }
    const int y = year.isEmpty() ? base.year() : year.size() == 2 ? 2000 + year.toInt() : year.toInt();
    r.date = QDate(y, month.isEmpty() ? base.month() : month.toInt(), day.toInt());
    if (y < 1900)
        return r;
    // (31 before the month is typed, 29/02 before the year: the rest may still make it a date)
    r.state = r.date.isValid() ? DateText::Done : year.isEmpty() ? DateText::Unfinished : DateText::NoDate;
    return r;
}

// A date editor whose whole text is selected (as the Tab key leaves it), or one reached back with
// Shift+Tab (its last section selected), takes a typed digit as the whole text, which no date is, or as
// the year's. Every date and time editor of the program, bound or not, starts such typing in its first
// section instead.
// A day-month-year editor reads what is typed from its first section as one text (readDateText): a
// separator ends the part being typed, where the editor's own section typing let a separator after a
// full day skip the month ("15/3/2026" became 15/02/3202) and dropped letters ("March 2026" became
// 20/02/2026). A text that is no date is refused with a message, at the key that makes it so or when
// typing ends unfinished (Enter, Tab, the focus leaving), and the editor goes back to its date.
// Tab and Shift+Tab leave such an editor at once, as they leave any field: the editor's own Tab walks its
// sections (day, month, year) first, so it is pointed at its last (first) section before it takes the key.
class DateTyping : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress) {
            // a click points the cursor at a section: typing starts anew from there
            if (auto *edit = qobject_cast<QDateTimeEdit *>(watched->parent()))
                edit->setProperty(kTyped, QVariant());
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::FocusOut)
            return false;
        auto *edit = qobject_cast<QDateTimeEdit *>(watched);
        if (!edit || edit->sectionCount() == 0)
            return false;
        if (type == QEvent::FocusIn) {
            edit->setProperty(kTyped, QVariant());
            edit->setProperty(kEnteredBackwards,
                              static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason);
            return false;
        }
        if (type == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                finishTyping(edit);
            return false;
        }
        const bool backwards = edit->property(kEnteredBackwards).toBool();
        edit->setProperty(kEnteredBackwards, false);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        const bool typing = !edit->isReadOnly() && !typed.isEmpty() && typed.at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (edit->property(kTyped).isValid() && !typing) {
            if (key->key() == Qt::Key_Backspace && !edit->isReadOnly())
                return typeInto(edit, edit->property(kTyped).toString().chopped(1));
            if (!finishTyping(edit))
                return true;  // refused: the key does not go on
        }
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            edit->setCurrentSectionIndex(forward ? edit->sectionCount() - 1 : 0);
            return false;
        }
        if (!typing)
            return false;
        QLineEdit *line = edit->findChild<QLineEdit *>();
        // (a blank editor showing its special text starts its date itself: DBDateEdit)
        const bool blank = !edit->specialValueText().isEmpty() && edit->dateTime() == edit->minimumDateTime();
        const bool whole = line && line->hasSelectedText() && line->selectedText() == line->text();
        if ((whole || backwards) && !blank) {
            edit->setCurrentSectionIndex(0);
            edit->setSelectedSection(edit->sectionAt(0));
        }
        const bool dayMonthYear = edit->sectionCount() == 3 &&
                                  edit->sectionAt(0) == QDateTimeEdit::DaySection &&
                                  edit->sectionAt(1) == QDateTimeEdit::MonthSection &&
                                  edit->sectionAt(2) == QDateTimeEdit::YearSection;
        if (!dayMonthYear)
            return false;
        if (!edit->property(kTyped).isValid()) {
            if (!blank && edit->currentSectionIndex() != 0) {
                // typing into a section the cursor was put in: the editor's own, but no letters
                if (typed.at(0).isLetter()) {
                    refuse(edit, typed);
                    return true;
                }
                return false;
            }
            edit->setProperty(kBefore, edit->date());
            QDate base = edit->date();
            if (blank) {
                auto *bound = dynamic_cast<DBDateEdit *>(edit);
                base = bound && bound->typingBase().isValid() ? bound->typingBase() : QDate::currentDate();
            }
            edit->setProperty(kBase, base);
        }
        return typeInto(edit, edit->property(kTyped).toString() + typed);
    }

private:
    // The editor shows the date text stands for; false when it is no date (refused).
    bool typeInto(QDateTimeEdit *edit, const QString &text) {
        if (text.isEmpty()) {
            edit->setDate(edit->property(kBefore).toDate());
            edit->setProperty(kTyped, QVariant());
            edit->setCurrentSectionIndex(0);
            edit->setSelectedSection(edit->sectionAt(0));
            return true;
        }
        const DateText read = readDateText(text, edit->property(kBase).toDate());
        if (read.state == DateText::NoDate) {
            refuse(edit, text);
            return true;
        }
        // A year of four digits ends the text: what is typed next starts anew.
        const bool full = read.state == DateText::Done && read.part == 2 && text.size() >= 4 &&
                          text.right(4).toInt() == read.date.year();
        edit->setProperty(kTyped, full ? QVariant() : QVariant(text));
        if (read.state == DateText::Done)
            edit->setDate(read.date);
        edit->setCurrentSectionIndex(qBound(0, read.part, 2));
        if (full)
            edit->setSelectedSection(edit->sectionAt(2));
        return true;
    }
    // Typing ends: false when it ended on no date (refused).
    bool finishTyping(QDateTimeEdit *edit) {
        const QVariant typed = edit->property(kTyped);
        if (!typed.isValid())
            return true;
        if (readDateText(typed.toString(), edit->property(kBase).toDate()).state == DateText::Done) {
            edit->setProperty(kTyped, QVariant());
            return true;
        }
        refuse(edit, typed.toString());
        return false;
    }
    void refuse(QDateTimeEdit *edit, const QString &text) {
        if (edit->property(kTyped).isValid())
            edit->setDate(edit->property(kBefore).toDate());
        edit->setProperty(kTyped, QVariant());
        edit->setCurrentSectionIndex(0);
        edit->setSelectedSection(edit->sectionAt(0));
        reportUiError(
            QStringLiteral("'%1' is not a date: type the day, month and year, as 15/03/2026.").arg(text));
    }

    static constexpr const char *kEnteredBackwards = "molvoDateEnteredBackwards";
    static constexpr const char *kTyped = "molvoDateTyped";    // the text typed so far, when typing
    static constexpr const char *kBefore = "molvoDateBefore";  // the date shown before it
    static constexpr const char *kBase = "molvoDateBase";      // the month and year it leaves open
};

void installDateTyping() {
    qApp->installEventFilter(new DateTyping(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installDateTyping)

// ---- DBDateEdit / DBTimeEdit
// -------------------------------------------------------------------------------

DBDateEdit::DBDateEdit(QWidget *parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setMinimumDate(QDate(1899, 12, 30));
    setSpecialValueText(QStringLiteral(" "));
    setDate(minimumDate());
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!loading() && !userChanging())
            reload();
    });
}

QDate DBDateEdit::value() const {
    return date() == minimumDate() ? QDate() : date();
}

void DBDateEdit::setValue(const QDate &d) {
    setDate(d.isValid() ? d : minimumDate());
}

void DBDateEdit::setReadOnlyState(bool readOnly) {
    setReadOnly(readOnly);
    if (!readOnly)
        typeFromFirstSection();
}

void DBDateEdit::showValue(Field *f) {
    setValue(f && !f->IsNull() ? f->AsDate() : QDate());
    typeFromFirstSection();
}

void DBDateEdit::typeFromFirstSection() {
    // A value shown, or the editor opened for entry (Edit after a save), while it keeps the focus leaves
    // the cursor before the first section with nothing selected, where a typed digit would make that
    // section too long and be refused: typing starts in the first section, as when the focus comes in.
    if (hasFocus() && !isReadOnly() && value().isValid()) {
        setCurrentSectionIndex(0);
        setSelectedSection(sectionAt(0));
    }
}

void DBDateEdit::storeValue(Field &f) {
    const QDate d = value();
    if (d.isValid())
        f.SetAsDate(d);
    else
        f.Clear();
}

void DBDateEdit::focusOutEvent(QFocusEvent *event) {
    // A date the field refuses (outside the year, in a closed period) is said and the editor shows the
    // field's date again: left shown, it was dropped unseen at the save.
    try {
        commit();
    } catch (const std::exception &e) {
        reportUiError(e);
        reload();
    }
    QDateEdit::focusOutEvent(event);
}

void DBDateEdit::keyPressEvent(QKeyEvent *event) {
    // A blank editor has no section for Tab to move to (the date editor keeps the keyboard there): Tab
    // and Shift+Tab go on to the next and previous control, as from a dated editor's last section.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && !value().isValid()) {
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !isReadOnly() &&
        lineEdit()->selectedText() == lineEdit()->text()) {
        if (userChanging())
            setDate(minimumDate());
        return;
    }
    // A blank editor shows no sections to type into: the first digit starts a date whose day it is
    // (the month and year a shorter entry leaves open come from the typing base), and the digits that
    // follow fill the day, the month and the year as in a dated editor.
    if (!isReadOnly() && !value().isValid() && !event->text().isEmpty() && event->text().at(0).isDigit()) {
        if (!userChanging())
            return;
        const QDate base = typingBase_.isValid() ? typingBase_ : QDate::currentDate();
        setDate(QDate(base.year(), base.month(), 1));
        setCurrentSection(QDateTimeEdit::DaySection);
        setSelectedSection(QDateTimeEdit::DaySection);
    }
    QDateEdit::keyPressEvent(event);
}

DBTimeEdit::DBTimeEdit(QWidget *parent) : QTimeEdit(parent) {
    setDisplayFormat(QStringLiteral("hh:mm"));
    connect(this, &QTimeEdit::timeChanged, this, [this] {
        if (!loading() && !userChanging())
            reload();
    });
}

void DBTimeEdit::showValue(Field *f) {
    if (!f || f->IsNull())
        setTime(QTime(0, 0));
    else
        setTime(f->AsDateTime().time());
}

void DBTimeEdit::storeValue(Field &f) {
    if (f.DataType() == FieldType::Time)
        f.SetValue(time());
    else
        f.SetAsDateTime(QDateTime(f.IsNull() ? QDate(1899, 12, 30) : f.AsDate(), time()));
}

void DBTimeEdit::focusOutEvent(QFocusEvent *event) {
    guarded([this] { commit(); });
    QTimeEdit::focusOutEvent(event);
}

// ---- DBSpinEdit
// --------------------------------------------------------------------------------------------

DBSpinEdit::DBSpinEdit(QWidget *parent) : QDoubleSpinBox(parent) {
    setRange(-1e12, 1e12);
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!loading() && !userChanging())
            reload();
    });
}

void DBSpinEdit::showValue(Field *f) {
    if (f && IsIntegerType(f->DataType()))
        setDecimals(0);
    setValue(f && !f->IsNull() ? f->AsFloat() : 0.0);
}

void DBSpinEdit::storeValue(Field &f) {
    if (IsIntegerType(f.DataType()))
        f.SetValue(qint64(qRound64(value())));
    else
        f.SetAsFloat(value());
}

void DBSpinEdit::focusOutEvent(QFocusEvent *event) {
    guarded([this] { commit(); });
    QDoubleSpinBox::focusOutEvent(event);
}

// ---- DBCheckBox / DBRadioGroup
// ------------------------------------------------------------------------------

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {}

void DBCheckBox::setValues(const QVariant &checked, const QVariant &unchecked) {
    checked_ = checked;
    unchecked_ = unchecked;
    reload();
}

void DBCheckBox::setReadOnlyState(bool readOnly) {
    readOnly_ = readOnly;
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void DBCheckBox::nextCheckState() {
    if (!userChanging())
        return;
    QCheckBox::nextCheckState();
    guarded([this] { commit(); });
}

namespace {
QVariant checkValue(const Field &f, const QVariant &configured, bool on) {
    if (configured.isValid())
        return configured;
    if (f.DataType() == FieldType::String || f.DataType() == FieldType::FixedChar)
        return on ? QStringLiteral("Y") : QStringLiteral("N");
    if (IsNumericType(f.DataType()))
        return on ? 1 : 0;
    return on;
}
}  // namespace

void DBCheckBox::showValue(Field *f) {
    bool on = false;
    if (f && !f->IsNull()) {
        const QVariant want = checkValue(*f, checked_, true);
        on = f->Value().toString().compare(want.toString(), Qt::CaseInsensitive) == 0;
    }
    setChecked(on);
}

void DBCheckBox::storeValue(Field &f) {
    f.SetValue(checkValue(f, isChecked() ? checked_ : unchecked_, isChecked()));
}

DBRadioGroup::DBRadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    new QVBoxLayout(this);
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (!userChanging()) {
            reload();
            return;
        }
        guarded([this] { commit(); });
    });
}

void DBRadioGroup::addItem(const QString &caption, const QVariant &value) {
    auto *b = new QRadioButton(caption, this);
    group_->addButton(b, int(values_.size()));
    values_.append(value);
    layout()->addWidget(b);
    reload();
}

int DBRadioGroup::itemIndex() const {
    return group_->checkedId();
}

void DBRadioGroup::setItemIndex(int index) {
    if (QAbstractButton *b = group_->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton *c = group_->checkedButton()) {
        group_->setExclusive(false);
        c->setChecked(false);
        group_->setExclusive(true);
    }
}

void DBRadioGroup::setReadOnlyState(bool readOnly) {
    readOnly_ = readOnly;
    for (QAbstractButton *b : group_->buttons()) b->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
}

void DBRadioGroup::showValue(Field *f) {
    int index = -1;
    if (f && !f->IsNull())
        for (int i = 0; i < values_.size(); ++i)
            if (values_[i].toString() == f->Value().toString())
                index = i;
    setItemIndex(index);
}

void DBRadioGroup::storeValue(Field &f) {
    const int i = itemIndex();
    f.SetValue(i >= 0 ? values_[i] : QVariant());
}

// ---- DBLookupCombo ----------------------------------------------------------------------------------------

DBLookupCombo::DBLookupCombo(QWidget *parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (filling_)
            return;
        if (!userChanging()) {
            reload();
            return;
        }
        guarded([this] { commit(); });
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (readOnly_) {
            reload();
            return;
        }
        applyFilter(text);
    });
    // While the rows are open, what is typed goes on into the box's text (and narrows the rows).
    view()->installEventFilter(this);
    // A list opened after the box was bound (the month's employees of a pay screen) is offered once it
    // opens; what the user is typing stays.
    listLink_.onEvent = [this](DataEvent event, Field *) {
        if (event != DataEvent::ActiveChanged && event != DataEvent::DataSetChanged)
            return;
        if (!hasFocus()) {
            reloadList();
            return;
        }
        fillRows();
        applyFilter(view()->isVisible() ? lineEdit()->text() : QString());
    };
    listLink_.SetSource(&listSource_);
}

bool DBLookupCombo::eventFilter(QObject *watched, QEvent *event) {
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool typing =
            (!key->text().isEmpty() && key->text().at(0).isPrint() &&
             !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) ||
            key->key() == Qt::Key_Backspace;
        if (typing && !readOnly_) {
            QCoreApplication::sendEvent(lineEdit(), event);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void DBLookupCombo::setListSource(DataSet *list, const QString &keyField, const QString &listFields) {
    list_ = list;
    listSource_.SetDataSet(list);
    keyField_ = keyField;
    listFields_ = SplitFieldNames(listFields);
    if (listFields_.isEmpty())
        listFields_ << keyField;
    reloadList();
}

void DBLookupCombo::reloadList() {
    fillRows();
    applyFilter({});
    reload();
}

void DBLookupCombo::fillRows() {
    keys_.clear();
    rows_.clear();
    if (list_ && list_->Active()) {
        Field *key = list_->FindField(keyField_);
        QList<Field *> shown;
        for (const QString &n : listFields_)
            if (Field *f = list_->FindField(n))
                shown << f;
        const int n = list_->RecordCount();
        for (int r = 1; key && r <= n; ++r) {
            keys_ << list_->ValueAt(r, *key);
            QStringList texts;
            for (Field *f : shown) texts << list_->ValueAt(r, *f).toString();
            rows_ << texts;
        }
    }
}

QList<int> DBLookupCombo::matches(const QString &text) const {
    QList<int> out;
    for (int i = 0; i < rows_.size(); ++i) {
        bool hit = text.isEmpty();
        for (const QString &t : rows_[i]) hit = hit || t.contains(text, Qt::CaseInsensitive);
        if (hit)
            out << i;
    }
    return out;
}

void DBLookupCombo::applyFilter(const QString &text) {
    filling_ = true;
    const QString typed = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    clear();
    for (int i : matches(text)) addItem(rows_[i].join(QStringLiteral("  |  ")), i);
    setCurrentIndex(-1);
    lineEdit()->setText(typed);
    lineEdit()->setCursorPosition(cursor);
    filling_ = false;
    if (text.isEmpty() || count() == 0) {
        if (view()->isVisible())
            hidePopup();
        return;
    }
    if (!hasFocus() && !view()->isVisible())
        return;
    if (!view()->isVisible())
        QComboBox::showPopup();
    // The row the text names (its code before a part of a name) is the one Enter takes; with none
    // named, none is marked. The typed text stays as it was typed.
    const int named = LookupEntryOf(rows_, text);
    const int shown = named >= 0 ? findData(named) : -1;
    view()->setCurrentIndex(shown >= 0 ? model()->index(shown, modelColumn(), rootModelIndex())
                                       : QModelIndex());
    lineEdit()->setText(typed);
    lineEdit()->setCursorPosition(cursor);
}

void DBLookupCombo::showPopup() {
    if (readOnly_)
        return;
    QComboBox::showPopup();
}

QVariant DBLookupCombo::keyValue() const {
    const int i = currentIndex();
    if (i < 0)
        return {};
    const int row = itemData(i).toInt();
    return row >= 0 && row < keys_.size() ? keys_[row] : QVariant();
}

void DBLookupCombo::setKeyValue(const QVariant &key) {
    filling_ = true;
    if (count() != rows_.size())
        applyFilter({});
    filling_ = true;
    int found = -1;
    for (int i = 0; key.isValid() && i < keys_.size(); ++i)
        if (keys_[i].toString() == key.toString())
            found = i;
    setCurrentIndex(found >= 0 ? findData(found) : -1);
    lineEdit()->setText(found >= 0 && !rows_[found].isEmpty() ? rows_[found].first() : QString());
    filling_ = false;
}

void DBLookupCombo::setReadOnlyState(bool readOnly) {
    readOnly_ = readOnly;
    lineEdit()->setReadOnly(readOnly);
}

void DBLookupCombo::showValue(Field *f) {
    setKeyValue(f && !f->IsNull() ? f->Value() : QVariant());
}

void DBLookupCombo::storeValue(Field &f) {
    f.SetValue(keyValue());
    setKeyValue(f.Value());
}

void DBLookupCombo::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Delete && clearOnDelete_ && !readOnly_) {
        if (userChanging()) {
            filling_ = true;
            setCurrentIndex(-1);
            lineEdit()->clear();
            filling_ = false;
            guarded([this] { commit(); });
        }
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBLookupCombo::focusInEvent(QFocusEvent *event) {
    QComboBox::focusInEvent(event);
    // Coming back from its own rows or from another window, the text being typed stays as it is.
    if (readOnly_ || event->reason() == Qt::PopupFocusReason ||
        event->reason() == Qt::ActiveWindowFocusReason)
        return;
    lineEdit()->selectAll();
    // a click places the cursor after the focus came: selected once the click is over
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus() && !lineEdit()->hasSelectedText() && !view()->isVisible())
                lineEdit()->selectAll();
        });
}

void DBLookupCombo::focusOutEvent(QFocusEvent *event) {
    // The keyboard going to the box's own rows leaves the field being typed as it is.
    if (event->reason() == Qt::PopupFocusReason || view()->isVisible()) {
        QComboBox::focusOutEvent(event);
        return;
    }
    // Typed text picks the row it names; a text that names none is refused and the shown value put back.
    const QString typed = lineEdit()->text();
    Field *f = field();
    if (!readOnly_ && f && !typed.trimmed().isEmpty()) {
        const QString current = f->IsNull() ? QString() : f->Value().toString();
        int currentRow = -1;
        for (int i = 0; i < keys_.size() && currentRow < 0; ++i)
            if (!current.isEmpty() && keys_[i].toString() == current)
                currentRow = i;
        const bool asShown =
            currentRow >= 0 && !rows_[currentRow].isEmpty() && rows_[currentRow].first() == typed;
        const int named = asShown ? currentRow : LookupEntryOf(rows_, typed);
        if (named >= 0 && named != currentRow && userChanging()) {
            setCurrentIndex(findData(named));
            guarded([this] { commit(); });
        } else if (named < 0) {
            reportUiError(LookupRefusal(named, typed, f->DisplayLabel()));
        }
    }
    if (!filling_)
        showValue(field());
    QComboBox::focusOutEvent(event);
}

// ---- DBMemo / DBRichEdit / DBImage / DBTrackBar
// -------------------------------------------------------------

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);  // Enter makes the lines; Tab goes on to the next field
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading() && !userChanging())
            reload();
    });
}

void DBMemo::showValue(Field *f) {
    setPlainText(f ? f->AsString() : QString());
}

void DBMemo::storeValue(Field &f) {
    f.SetAsString(toPlainText());
}

void DBMemo::focusOutEvent(QFocusEvent *event) {
    guarded([this] { commit(); });
    QPlainTextEdit::focusOutEvent(event);
}

DBRichEdit::DBRichEdit(QWidget *parent) : QTextEdit(parent) {
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!loading() && !userChanging())
            reload();
    });
}

void DBRichEdit::showValue(Field *f) {
    const QString t = f ? f->AsString() : QString();
    if (Qt::mightBeRichText(t))
        setHtml(t);
    else
        setPlainText(t);
}

void DBRichEdit::storeValue(Field &f) {
    f.SetAsString(document()->isEmpty() ? QString() : toHtml());
}

void DBRichEdit::focusOutEvent(QFocusEvent *event) {
    guarded([this] { commit(); });
    QTextEdit::focusOutEvent(event);
}

DBImage::DBImage(QWidget *parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(64, 64);
    setFrameShape(QFrame::StyledPanel);
}

bool DBImage::loadFromFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    QPixmap pm;
    if (!pm.loadFromData(data) || !userChanging())
        return false;
    bytes_ = data;
    try {
        commit();
    } catch (const std::exception &e) {
        reportUiError(e);
        return false;
    }
    return true;
}

void DBImage::clearImage() {
    if (!userChanging())
        return;
    bytes_.clear();
    guarded([this] { commit(); });
}

void DBImage::showValue(Field *f) {
    bytes_ = f && !f->IsNull() ? f->AsBytes() : QByteArray();
    QPixmap pm;
    if (!bytes_.isEmpty() && pm.loadFromData(bytes_))
        setPixmap(pm.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        setPixmap(QPixmap());
}

void DBImage::storeValue(Field &f) {
    if (bytes_.isEmpty())
        f.Clear();
    else
        f.SetValue(bytes_);
    showValue(&f);
}

DBTrackBar::DBTrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent) {
    connect(this, &QSlider::valueChanged, this, [this] {
        if (loading())
            return;
        if (!userChanging()) {
            reload();
            return;
        }
        guarded([this] { commit(); });
    });
}

void DBTrackBar::setReadOnlyState(bool readOnly) {
    readOnly_ = readOnly;
    setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void DBTrackBar::showValue(Field *f) {
    setValue(f && !f->IsNull() ? f->AsInteger() : minimum());
}

void DBTrackBar::storeValue(Field &f) {
    f.SetAsInteger(value());
}

// ---- MRU ------------------------------------------------------------------------------------------------

MruList::MruList(QString path, int maxCount) : path_(std::move(path)), maxCount_(qMax(1, maxCount)) {
    load();
}

void MruList::setPath(const QString &path) {
    path_ = path;
    load();
}

void MruList::setMaxCount(int count) {
    maxCount_ = qMax(1, count);
    while (items_.size() > maxCount_) items_.removeLast();
}

void MruList::load() {
    items_.clear();
    QFile file(path_);
    if (path_.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd() && items_.size() < maxCount_) {
        const QString line = in.readLine();
        if (!line.trimmed().isEmpty() && !items_.contains(line))
            items_ << line;
    }
}

void MruList::add(const QString &text) {
    if (text.trimmed().isEmpty())
        return;
    items_.removeAll(text);
    items_.prepend(text);
    while (items_.size() > maxCount_) items_.removeLast();
    save();
}

void MruList::clear() {
    items_.clear();
    save();
}

bool MruList::save() const {
    if (path_.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString &s : items_) out << s << '\n';
    out.flush();
    return file.commit();
}

DBMruEdit::DBMruEdit(QWidget *parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!userChanging()) {
            reload();
            return;
        }
        if (upperCase_ && text != text.toUpper()) {
            const int pos = lineEdit()->cursorPosition();
            lineEdit()->setText(text.toUpper());
            lineEdit()->setCursorPosition(pos);
        }
    });
    connect(this, &QComboBox::activated, this, [this] {
        if (!userChanging()) {
            reload();
            return;
        }
        guarded([this] { commit(); });
    });
}

void DBMruEdit::setMruFile(const QString &path, int maxCount) {
    mru_.setMaxCount(maxCount);
    mru_.setPath(path);
    refill();
}

void DBMruEdit::refill() {
    const QString t = lineEdit()->text();
    clear();
    addItems(mru_.items());
    setCurrentIndex(-1);
    lineEdit()->setText(t);
}

void DBMruEdit::setReadOnlyState(bool readOnly) {
    readOnly_ = readOnly;
    lineEdit()->setReadOnly(readOnly);
}

void DBMruEdit::showValue(Field *f) {
    lineEdit()->setText(f ? f->AsString() : QString());
}

void DBMruEdit::storeValue(Field &f) {
    const QString t = upperCase_ ? lineEdit()->text().toUpper() : lineEdit()->text();
    f.SetText(t);
    mru_.add(t);
    refill();
}

void DBMruEdit::focusOutEvent(QFocusEvent *event) {
    guarded([this] { commit(); });
    QComboBox::focusOutEvent(event);
}

// ---- DBNavigator
// --------------------------------------------------------------------------------------------

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const char *texts[4] = {"|<", "<", ">", ">|"};
    const char *tips[4] = {"First", "Prior", "Next", "Last"};
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QToolButton(this);
        buttons_[i]->setText(QString::fromLatin1(texts[i]));
        buttons_[i]->setToolTip(QString::fromLatin1(tips[i]));
        layout->addWidget(buttons_[i]);
        connect(buttons_[i], &QToolButton::clicked, this, [this, i] {
            DataSet *ds = link_.GetDataSet();
            if (!ds || !ds->Active())
                return;
            guarded([ds, i] {
                switch (i) {
                    case 0:
                        ds->First();
                        break;
                    case 1:
                        ds->Prior();
                        break;
                    case 2:
                        ds->Next();
                        break;
                    default:
                        ds->Last();
                        break;
                }
            });
        });
    }
    link_.onEvent = [this](DataEvent, Field *) { updateButtons(); };
    updateButtons();
}

DBNavigator::~DBNavigator() = default;

void DBNavigator::setDataSource(DataSource *source) {
    link_.SetSource(source);
    updateButtons();
}

void DBNavigator::updateButtons() {
    DataSet *ds = link_.GetDataSet();
    const bool active = ds && ds->Active() && !ds->IsEmpty();
    const bool browsing = active && ds->State() == DataSetState::Browse;
    buttons_[0]->setEnabled(browsing && !ds->Bof());
    buttons_[1]->setEnabled(browsing && !ds->Bof());
    buttons_[2]->setEnabled(browsing && !ds->Eof());
    buttons_[3]->setEnabled(browsing && !ds->Eof());
}
