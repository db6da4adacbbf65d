/*
 * Shows the calendar data as a painted schedule with a ribbon, three month navigators and dialogs
 * for events and holidays. The view fetches the occurrences of its date range on Reload; painting
 * turns them into rectangles that it also records as hits, and mouse handling reads those hits, so
 * it depends on the latest paint. The view changes no data itself: it emits signals, and the
 * screen answers by editing the shared CalendarData, then reloading the view and recolouring the
 * navigators. The data has to be opened before the view loads a date, which FormShow takes care
 * of.
 */
#include "accounts/core/ui/Calendar.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/ReminderWindow.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/Ribbon.h"
#include "shell/Main.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QActionGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTextCharFormat>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int kHeaderHeight = 34;
constexpr int kRulerWidth = 52;
constexpr int kAllDayHeight = 22;
// Whole hours, with the end exclusive: at 15 minutes the last work slot starts at 17:45. New
// events without a chosen slot also begin at kWorkStart.
constexpr int kWorkStart = 9, kWorkEnd = 18;

// LABELCOLOR holds the colour as blue-green-red.
QColor labelColor(int value) {
    // Zero counts as no colour and gets the pale default, so pure black cannot be shown. As an
    // example, 0xFF8000 splits into red 0x00, green 0x80 and blue 0xFF, and is then lightened so
    // that the caption stays readable on it.
    if (value <= 0 || value > 0xffffff)
        return QColor(0xdd, 0xe6, 0xf5);
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff).lighter(115);
}

QString dayCaption(const QDate &d) {
    // The C locale keeps the day and month names English whatever the system language is.
    return QLocale::c().toString(d, QStringLiteral("ddd dd MMM"));
}

QStringList holidaysOn(const QDate &d) {
    return CalendarData().Holidays.holidaysOn(d);
}

}  // namespace

// ==== the scheduler view ===============================================================================

TSchedulerView::TSchedulerView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scheduler"));
    // Without a focus policy the widget would get no key events, and keyPressEvent carries the
    // whole keyboard navigation.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(480, 320);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

// Saturday is the one day off; Sunday is an ordinary work day. The shading of the time grid and
// the columns of the work week both depend on this rule.
bool TSchedulerView::IsWorkDay(const QDate &date) {
    return date.dayOfWeek() != Qt::Saturday;
}

// Another kind covers another range of days around the same date, so the occurrences must be
// fetched again and a repaint would not be enough. The date stays, and dateChanged is not emitted.
void TSchedulerView::SetKind(SchedulerViewKind kind) {
    kind_ = kind;
    Reload();
}

// The one setter that emits dateChanged, which the screen uses to recolour its navigators. The
// signal comes after Reload, so a listener finds the new range loaded. An invalid date is ignored
// and leaves the view as it was.
void TSchedulerView::SetDate(const QDate &date) {
    if (!date.isValid())
        return;
    date_ = date;
    Reload();
    emit dateChanged(date_);
}

void TSchedulerView::SetTimeScale(int minutes) {
    // The lower bound also keeps scale_ from being zero, since the time grid divides by it. The
    // range of days does not depend on the scale, so a repaint is enough.
    scale_ = std::clamp(minutes, 5, 60);
    update();
}

void TSchedulerView::SetWorkTimeOnly(bool on) {
    workOnly_ = on;
    update();
}

void TSchedulerView::SetCompressWeekends(bool on) {
    compress_ = on;
    Reload();
}

void TSchedulerView::SetGroupByResource(bool on) {
    // Grouping changes the columns and not the days, so the occurrences already loaded are kept
    // and paintTimeGrid filters them by resource.
    byResource_ = on;
    update();
}

// First day of the range that Reload fetches and the painters draw. Together with LastDay it also
// tells the screen where Backward and Forward have to go.
QDate TSchedulerView::FirstDay() const {
    // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 is the number of days since Sunday: a
    // Wednesday goes back 3 days and a Sunday stays where it is.
    const auto sunday = [](const QDate &d) { return d.addDays(-(d.dayOfWeek() % 7)); };
    switch (kind_) {
        case SchedulerViewKind::Day:
            return date_;
        case SchedulerViewKind::WorkWeek:
        case SchedulerViewKind::Week:
            return sunday(date_);
        case SchedulerViewKind::Month:
            // The grid starts on the Sunday on or before the first of the month, so its first
            // cells may belong to the month before.
            return sunday(QDate(date_.year(), date_.month(), 1));
        case SchedulerViewKind::Year:
            return QDate(date_.year(), 1, 1);
        case SchedulerViewKind::Timeline:
        case SchedulerViewKind::Gantt:
        case SchedulerViewKind::Agenda:
            return date_;
    }
    return date_;
}

// The end is inclusive, which is why the offsets are one less than the number of days: 6 for a
// week, 13 for fourteen days and 29 for thirty.
QDate TSchedulerView::LastDay() const {
    switch (kind_) {
        case SchedulerViewKind::Day:
            return date_;
        case SchedulerViewKind::WorkWeek:
        case SchedulerViewKind::Week:
            return FirstDay().addDays(6);
        case SchedulerViewKind::Month:
            // 42 days fill the six rows of seven cells that paintMonth draws. Changing one without
            // the other would leave cells without events.
            return FirstDay().addDays(41);
        case SchedulerViewKind::Year:
            return QDate(date_.year(), 12, 31);
        case SchedulerViewKind::Timeline:
        case SchedulerViewKind::Gantt:
            return date_.addDays(13);
        case SchedulerViewKind::Agenda:
            return date_.addDays(29);
    }
    return date_;
}

// The days that get a column. The fetched range still holds the skipped Saturdays, so the work
// week and a compressed week are both drawn with six columns from Sunday to Friday. The other
// kinds skip no day here.
QList<QDate> TSchedulerView::shownDays() const {
    QList<QDate> days;
    for (QDate d = FirstDay(); d <= LastDay(); d = d.addDays(1)) {
        if (kind_ == SchedulerViewKind::WorkWeek && !IsWorkDay(d))
            continue;
        if (compress_ && kind_ == SchedulerViewKind::Week && d.dayOfWeek() == Qt::Saturday)
            continue;
        days << d;
    }
    return days;
}

// Has to run after a change of the data, the date or the kind, because the painters read events_
// and do not ask for events themselves.
void TSchedulerView::Reload() {
    events_ = CalendarData().EventsBetween(FirstDay(), LastDay());
    bool still = false;
    for (const TEventOccurrence &e : events_) still = still || e.id == selected_;
    // An event that was deleted or lies outside the new range must not stay selected, or Enter and
    // Delete would act on something the user cannot see. Zero stands for no selection.
    if (!still)
        selected_ = 0;
    update();
}

void TSchedulerView::SelectEvent(qint32 id) {
    selected_ = id;
    update();
}

// The list has at least one entry, with 0 standing for no particular resource. paintTimeGrid
// relies on this, since it divides by the size of the list to find the day of a column.
QList<int> TSchedulerView::resourceIds() const {
    QList<int> ids;
    if (!byResource_)
        return {0};
    DataSet &r = CalendarData().cdsResources;
    // Records are addressed by a number that starts at 1, which leaves the current record of the
    // dataset alone.
    if (r.Active())
        for (int i = 1; i <= r.RecordCount(); ++i)
            ids << r.ValueAt(i, r.FieldByName(QStringLiteral("RESOURCEID"))).toInt();
    if (ids.isEmpty())
        ids << 0;
    return ids;
}

// Draws one occurrence and records where it was drawn, so whatever the painters put up through
// this method can be clicked. The painter is saved and restored, so the caller keeps its pen and
// brush.
void TSchedulerView::drawEvent(QPainter &p, const QRect &r, const TEventOccurrence &e) {
    p.save();
    p.setPen(e.id == selected_ ? QPen(palette().highlight().color(), 2) : QPen(QColor(0x7a, 0x8a, 0xa8)));
    p.setBrush(labelColor(e.labelColor));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
    p.setPen(palette().text().color());
    QString text = e.caption;
    // The start time is added when the box is over 30 points high. The 16 to 22 point bars of the
    // month, agenda and line views therefore show the caption and location without it.
    if (!e.allDay && r.height() > 30)
        text = e.start.time().toString(QStringLiteral("hh:mm")) + QStringLiteral(" ") + text;
    if (!e.location.isEmpty())
        text += QStringLiteral(" (") + e.location + QStringLiteral(")");
    int left = 4;
    if (e.reminder && r.width() > 40) {
        // the reminder's bell: the style's information mark
        style()
            ->standardIcon(QStyle::SP_MessageBoxInformation)
            .paint(&p, QRect(r.left() + 3, r.top() + 3, 12, 12));
        // The mark takes up the points from 3 to 15, so the text starts at 18 to stay clear of it.
        left = 18;
    }
    p.drawText(r.adjusted(left, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    p.restore();
    // Kept in drawing order: this entry comes after the slot or day cell below it, and
    // mousePressEvent searches from the end.
    hits_.append({r, e.id, e.start});
}

void TSchedulerView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    // Hits describe the picture on screen, so they are collected afresh with each paint. Entries
    // left from an earlier paint would answer clicks at places where nothing is drawn any more.
    hits_.clear();
    switch (kind_) {
        case SchedulerViewKind::Day:
        case SchedulerViewKind::WorkWeek:
        case SchedulerViewKind::Week:
            paintTimeGrid(p, shownDays());
            break;
        case SchedulerViewKind::Month:
            paintMonth(p);
            break;
        case SchedulerViewKind::Year:
            paintYear(p);
            break;
        case SchedulerViewKind::Timeline:
            paintLines(p, false);
            break;
        case SchedulerViewKind::Gantt:
            paintLines(p, true);
            break;
        case SchedulerViewKind::Agenda:
            paintAgenda(p);
            break;
    }
}

// Works in three passes: the background slots with their hits, the hour ruler, then headers and
// events per column. The slots must come before the events, both for the picture and for the order
// of the hits.
void TSchedulerView::paintTimeGrid(QPainter &p, const QList<QDate> &days) {
    const int top = kHeaderHeight + kAllDayHeight;
    // the work time stretched to the height, or the whole day in slots of at least 16 points, scrolled
    int firstHour = workOnly_ ? kWorkStart : 0, lastHour = workOnly_ ? kWorkEnd : 24;
    // With work time at 15 minutes there are 9 * 60 / 15 = 36 slots. At 16 points they need 576,
    // and with the 56 points above them the view must be 632 high before they fit without
    // scrolling.
    double slotHeight = double(height() - top) / std::max(1, (lastHour - firstHour) * 60 / scale_);
    if (slotHeight < 16) {
        slotHeight = 16;
        // With 400 points left and 15-minute slots, 25 slots fit, which is 375 minutes or 6 whole
        // hours. In work time the first hour may then be anything from 9 to 12, and topHour_ is
        // clamped into that range.
        const int hoursShown = std::max(1, int((height() - top) / slotHeight) * scale_ / 60);
        const int from = std::clamp(topHour_, firstHour, std::max(firstHour, lastHour - hoursShown));
        // One hour more than fits fills the strip at the bottom that a whole number of hours would
        // leave empty.
        lastHour = std::min(lastHour, from + hoursShown + 1);
        firstHour = from;
    }
    const int slotCount = (lastHour - firstHour) * 60 / scale_;
    const QList<int> resources = resourceIds();
    // With resources, a day takes one column for each of them side by side. For three resources,
    // column 4 is day 4 / 3 = 1 and resource 4 % 3 = 1, both counted from zero.
    const int columns = int(days.size() * resources.size());
    // Columns do not get narrower than 40 points, so with many resources the last ones run past
    // the right edge of the view.
    const int colWidth = std::max(40, (width() - kRulerWidth) / std::max(1, columns));
    const QColor work(0xff, 0xff, 0xff), off(0xf2, 0xf2, 0xf2), line(0xd8, 0xd8, 0xd8);
    // slotCount
    for (int c = 0; c < columns; ++c) {
        const QDate day = days[c / resources.size()];
        const int x = kRulerWidth + c * colWidth;
        for (int s = 0; s < slotCount; ++s) {
            const int minute = firstHour * 60 + s * scale_;
            // Slots outside work hours, on a day off or on a holiday get the grey shade. They can
            // still be clicked like the others.
            const bool inWork = IsWorkDay(day) && minute >= kWorkStart * 60 && minute < kWorkEnd * 60;
            // The extra point covers the gap that rounding leaves between slots when slotHeight is
            // not a whole number: at 16.7 the tops fall at 0, 16 and 33.
            const QRect r(x, top + int(s * slotHeight), colWidth, int(slotHeight) + 1);
            p.fillRect(r, holidaysOn(day).isEmpty() && inWork ? work : off);
            p.setPen(minute % 60 == 0 ? line.darker(110) : line);
            p.drawLine(r.topLeft(), r.topRight());
            const QDateTime slot(day, QTime(0, 0).addSecs(qint64(minute) * 60));
            // SelectEvent does not clear the chosen slot, so the test for no selected event keeps
            // a slot and an event from being highlighted together.
            if (slot == selectedSlot_ && selected_ == 0)
                p.fillRect(r.adjusted(1, 1, -1, 0), palette().highlight().color().lighter(170));
            // The id 0 marks an empty slot. SlotAt and mousePressEvent use it to tell a time from
            // an event.
            hits_.append({r, 0, slot});
        }
        p.setPen(line.darker(130));
        p.drawLine(x, kHeaderHeight, x, height());
    }
    // ruler
    p.setPen(palette().text().color());
    for (int h = firstHour; h < lastHour; ++h) {
        const int y = top + int((h - firstHour) * 60 / scale_ * slotHeight);
        p.drawText(QRect(0, y, kRulerWidth - 4, 16), Qt::AlignRight | Qt::AlignTop,
                   QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
        // Minute labels between the full hours: at 15 minutes they read 15, 30 and 45, while a
        // scale of 60 has none.
        if (scale_ < 60 && slotHeight >= 14)
            for (int m = scale_; m < 60; m += scale_)
                p.drawText(QRect(kRulerWidth - 22, y + int(m / scale_ * slotHeight), 18, 12), Qt::AlignRight,
                           QString::number(m));
    }
    // headers and events
    for (int c = 0; c < columns; ++c) {
        const QDate day = days[c / resources.size()];
        const int resource = resources[c % resources.size()];
        const int x = kRulerWidth + c * colWidth;
        const QRect head(x, 0, colWidth, kHeaderHeight);
        p.fillRect(head, day == QDate::currentDate() ? QColor(0xfd, 0xe9, 0xb5) : QColor(0xe6, 0xea, 0xf0));
        p.setPen(palette().text().color());
        QString caption = dayCaption(day);
        if (byResource_) {
            DataSet &r = CalendarData().cdsResources;
            // The resource table may be closed, and then the caption falls back to a dash, as it
            // does for an id that is not found.
            const QVariant name =
                r.Active() ? r.Lookup(QStringLiteral("RESOURCEID"), resource, QStringLiteral("RESOURCENAME"))
                           : QVariant();
            caption += QStringLiteral("\n") + (name.isValid() ? name.toString() : QStringLiteral("-"));
        }
        const QStringList holidays = holidaysOn(day);
        // When grouped, the second line already holds the resource name, so the holiday shows by
        // the red caption alone.
        if (!holidays.isEmpty() && !byResource_)
            caption += QStringLiteral("\n") + holidays.join(QStringLiteral(", "));
        p.setPen(holidays.isEmpty() ? palette().text().color() : QColor(Qt::red).darker(120));
        p.drawText(head.adjusted(2, 1, -2, -1), Qt::AlignCenter, caption);
        // all-day strip
        int allDayX = x;
        QList<const TEventOccurrence *> timed;
        for (const TEventOccurrence &e : events_) {
            if (byResource_ && e.resourceId != resource)
                continue;
            // An event ending at 00:00 does not belong to the day that starts then: one from
            // Monday 22:00 to Tuesday 00:00 is listed on Monday and not on Tuesday. The last test
            // keeps an event on the day it starts, even when it has no length.
            const bool onDay =
                e.start.date() <= day &&
                (e.finish.date() > day || (e.finish.date() == day && e.finish.time() > QTime(0, 0)) ||
                 e.start.date() == day);
            if (!onDay)
                continue;
            // An event that runs past midnight goes into the strip with the all-day ones, since a
            // single column cannot show it. One second is taken off so that ending exactly at
            // midnight still counts as the same day.
            if (e.allDay || e.start.date() != e.finish.addSecs(-1).date()) {
                const int w = std::max(20, colWidth / 2);
                drawEvent(p, QRect(allDayX, kHeaderHeight, w, kAllDayHeight), e);
                allDayX += w;
            } else {
                timed << &e;
            }
        }
        // timed events, side by side where they overlap
        QList<QPair<const TEventOccurrence *, int>> placed;
        // An event goes one lane to the right of the highest lane it overlaps. With 9 to 11, 10 to
        // 12 and 11 to 13 the lanes are 0, 1 and 2: the third overlaps only the second, but a lane
        // further left is not used again.
        for (const TEventOccurrence *e : timed) {
            int lane = 0;
            for (const auto &[other, l] : placed)
                if (other->start < e->finish && e->start < other->finish && l >= lane)
                    lane = l + 1;
            placed.append({e, lane});
        }
        // The busiest overlap sets the width for the whole column, so with three lanes an event
        // that stands alone is also drawn a third wide.
        int lanes = 1;
        for (const auto &[e, l] : placed) lanes = std::max(lanes, l + 1);
        for (const auto &[e, l] : placed) {
            // Positions are counted in slots from the first visible hour. From 10:00 to 11:30,
            // with firstHour 9 and a scale of 15, from is (600 - 540) / 15 = 4 and to is (690 -
            // 540) / 15 = 10.
            const double from = (e->start.time().msecsSinceStartOfDay() / 60000.0 - firstHour * 60) / scale_;
            const double to = (e->finish.time().msecsSinceStartOfDay() / 60000.0 - firstHour * 60) / scale_;
            const int y1 = top + int(std::max(0.0, from) * slotHeight);
            // A very short event still gets one slot, so that it can be read and clicked, and the
            // bottom is held at the last slot drawn.
            const int y2 = top + int(std::min(double(slotCount), std::max(from + 1, to)) * slotHeight);
            // The event is over before the first visible hour. Without this skip it would be drawn
            // at the top edge with the minimum height.
            if (y2 <= top)
                continue;
            const int laneWidth = colWidth / lanes;
            drawEvent(p, QRect(x + l * laneWidth, y1, laneWidth, std::max(14, y2 - y1)), *e);
        }
    }
}

// Draws 42 cells in a fixed grid of six weeks, below a 20-point line of day names. A cell is
// recorded as a hit before its events, so that an event bar wins a click over the day under it.
void TSchedulerView::paintMonth(QPainter &p) {
    const QDate first = FirstDay();
    const int cols = 7, rows = 6;
    const int w = width() / cols, h = (height() - 20) / rows;
    p.setPen(palette().text().color());
    // Column 0 is Sunday, which Qt numbers 7; Monday to Saturday already match columns 1 to 6.
    for (int c = 0; c < cols; ++c)
        p.drawText(QRect(c * w, 0, w, 20), Qt::AlignCenter,
                   QLocale::c().dayName(c == 0 ? 7 : c, QLocale::ShortFormat));
    for (int i = 0; i < rows * cols; ++i) {
        const QDate day = first.addDays(i);
        const QRect cell((i % cols) * w, 20 + (i / cols) * h, w, h);
        const QStringList holidays = holidaysOn(day);
        // Being outside the month comes before being a holiday, so a holiday in a neighbouring
        // month stays grey and is told by its name.
        p.fillRect(cell, day.month() != date_.month() ? QColor(0xf2, 0xf2, 0xf2)
                         : !holidays.isEmpty()        ? QColor(0xfd, 0xe2, 0xe2)
                                                      : palette().base().color());
        p.setPen(QColor(0xd0, 0xd0, 0xd0));
        p.drawRect(cell);
        p.setPen(day == QDate::currentDate() ? QColor(Qt::blue) : palette().text().color());
        QString head = QString::number(day.day());
        if (!holidays.isEmpty())
            head += QStringLiteral("  ") + holidays.join(QStringLiteral(", "));
        p.drawText(cell.adjusted(3, 1, -3, 0), Qt::AlignLeft | Qt::AlignTop, head);
        // A day cell has no time of its own, so an event made from it starts when work starts.
        hits_.append({cell, 0, QDateTime(day, QTime(kWorkStart, 0))});
        int y = cell.top() + 16;
        for (const TEventOccurrence &e : events_) {
            // The same midnight rule as in the time grid: an event ending at 00:00 is not carried
            // into that day unless it also starts there.
            if (!(e.start.date() <= day && (e.finish.date() >= day || e.start.date() == day)) ||
                (e.finish.date() == day && e.finish.time() == QTime(0, 0) && e.start.date() != day))
                continue;
            // Dots replace the events that no longer fit. Those have no bar and so no hit of their
            // own; a click on the dots chooses the day.
            if (y + 16 > cell.bottom()) {
                p.drawText(QRect(cell.left() + 3, cell.bottom() - 14, w - 6, 14), Qt::AlignRight,
                           QStringLiteral("..."));
                break;
            }
            drawEvent(p, QRect(cell.left() + 2, y, w - 4, 16), e);
            y += 17;
        }
    }
}

void TSchedulerView::paintYear(QPainter &p) {
    const int cols = 4, rows = 3;
    const int w = width() / cols, h = height() / rows;
    // Collecting the days with events first turns the question for each of the 365 or 366 cells
    // into a set lookup instead of a walk through the events.
    QSet<QDate> busy;
    for (const TEventOccurrence &e : events_)
        for (QDate d = e.start.date(); d <= e.finish.date() && d <= LastDay(); d = d.addDays(1))
            busy.insert(d);
    for (int m = 1; m <= 12; ++m) {
        const QRect box(((m - 1) % cols) * w, ((m - 1) / cols) * h, w, h);
        p.setPen(palette().text().color());
        p.drawText(QRect(box.left(), box.top() + 2, w, 16), Qt::AlignCenter,
                   QLocale::c().monthName(m) + QStringLiteral(" ") + QString::number(date_.year()));
        const QDate first(date_.year(), m, 1);
        const int offset = first.dayOfWeek() % 7;
        // Six rows are the most a month can need: with 31 days starting on a Saturday the offset
        // is 6, the last index 36, and 36 / 7 gives row 5.
        const int cw = w / 7, ch = std::max(12, (h - 20) / 6);
        for (int d = 1; d <= first.daysInMonth(); ++d) {
            const int i = offset + d - 1;
            const QRect cell(box.left() + (i % 7) * cw, box.top() + 20 + (i / 7) * ch, cw, ch);
            const QDate day(date_.year(), m, d);
            QFont f = p.font();
            f.setBold(busy.contains(day));
            p.setFont(f);
            p.setPen(!holidaysOn(day).isEmpty() ? QColor(Qt::red) : palette().text().color());
            if (day == date_)
                p.fillRect(cell, palette().highlight().color().lighter(170));
            p.drawText(cell, Qt::AlignCenter, QString::number(d));
            hits_.append({cell, 0, QDateTime(day, QTime(kWorkStart, 0))});
        }
    }
}

// Timeline and Gantt share this code. Timeline packs events that do not touch into the same row,
// while Gantt gives an event a row to itself with its caption in a 160-point column on the left.
void TSchedulerView::paintLines(QPainter &p, bool perEvent) {
    const QList<QDate> days = shownDays();
    const int labelWidth = perEvent ? 160 : 0;
    const int dw = std::max(30, (width() - labelWidth) / std::max(1, int(days.size())));
    for (int i = 0; i < days.size(); ++i) {
        const QRect head(labelWidth + i * dw, 0, dw, kHeaderHeight);
        const QStringList holidays = holidaysOn(days[i]);
        p.fillRect(head, holidays.isEmpty() ? QColor(0xe6, 0xea, 0xf0) : QColor(0xfd, 0xe2, 0xe2));
        p.setPen(palette().text().color());
        p.drawText(head, Qt::AlignCenter, dayCaption(days[i]));
        p.setPen(QColor(0xd8, 0xd8, 0xd8));
        p.drawLine(head.left(), kHeaderHeight, head.left(), height());
        // The day strip is recorded before the events are drawn, so a click beside the bars picks
        // the day at the start of work.
        hits_.append(
            {QRect(head.left(), kHeaderHeight, dw, height()), 0, QDateTime(days[i], QTime(kWorkStart, 0))});
    }
    // Time maps to points in a straight line, which works because shownDays leaves no day out for
    // these two kinds. With 14 days of 50 points, noon on the second day is 129600 of 1209600
    // seconds, which is 75 points from the left.
    const qint64 span = qint64(days.size()) * 86400;
    const QDateTime origin(FirstDay(), QTime(0, 0));
    QList<int> laneEnds;
    int row = 0;
    for (const TEventOccurrence &e : events_) {
        // An event that began before the first day is cut at the left edge.
        const double x1 =
            labelWidth + std::max<qint64>(0, origin.secsTo(e.start)) * double(dw * days.size()) / span;
        // The bar covers at least half an hour (1800 seconds) and ends with the last day shown.
        const double x2 =
            labelWidth +
            std::min<qint64>(span, std::max<qint64>(origin.secsTo(e.finish), origin.secsTo(e.start) + 1800)) *
                double(dw * days.size()) / span;
        int lane = row;
        // laneEnds holds the right edge of the last bar in each lane. The first lane that is free
        // at x1 is taken, and a new one is opened when none is.
        if (!perEvent) {
            lane = 0;
            while (lane < laneEnds.size() && laneEnds[lane] > int(x1)) ++lane;
            if (lane == laneEnds.size())
                laneEnds << 0;
            laneEnds[lane] = int(x2);
        }
        const int y = kHeaderHeight + 4 + lane * 24;
        if (perEvent) {
            p.setPen(palette().text().color());
            p.drawText(QRect(4, y, labelWidth - 8, 22), Qt::AlignVCenter | Qt::AlignLeft, e.caption);
        }
        // Half an hour can be less than a point wide, so the bar is kept at 8 points to remain
        // visible and clickable.
        drawEvent(p, QRect(int(x1), y, std::max(8, int(x2 - x1)), 22), e);
        ++row;
    }
}

// Lists the events in the order they were loaded, with a heading whenever the start date differs
// from that of the event before. No slots are recorded here, so the event bars are the only places
// that answer a click.
void TSchedulerView::paintAgenda(QPainter &p) {
    int y = 4;
    // Starts as a null date, which differs from a valid one, so the first event gets its heading
    // too.
    QDate shown;
    for (const TEventOccurrence &e : events_) {
        // The list does not scroll, so what would lie below the bottom edge is not drawn.
        if (y > height())
            break;
        if (e.start.date() != shown) {
            shown = e.start.date();
            p.setPen(palette().text().color());
            QFont f = p.font();
            f.setBold(true);
            p.setFont(f);
            QString head = QLocale::c().toString(shown, QStringLiteral("dddd, dd MMMM yyyy"));
            const QStringList holidays = holidaysOn(shown);
            if (!holidays.isEmpty())
                head += QStringLiteral("  -  ") + holidays.join(QStringLiteral(", "));
            p.drawText(QRect(6, y, width() - 12, 20), Qt::AlignLeft | Qt::AlignVCenter, head);
            f.setBold(false);
            p.setFont(f);
            y += 22;
        }
        const QString when = e.allDay
                                 ? QStringLiteral("All day")
                                 : e.start.time().toString(QStringLiteral("hh:mm")) + QStringLiteral(" - ") +
                                       e.finish.time().toString(QStringLiteral("hh:mm"));
        p.drawText(QRect(16, y, 110, 20), Qt::AlignLeft | Qt::AlignVCenter, when);
        drawEvent(p, QRect(130, y, width() - 140, 20), e);
        y += 22;
    }
    if (events_.isEmpty()) {
        p.setPen(palette().text().color());
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No events in the next 30 days"));
    }
}

// Skips the event hits, so over an event it returns the slot underneath. The result is null where
// no slot was drawn, as in the agenda or before the first paint.
QDateTime TSchedulerView::SlotAt(const QPoint &pos) const {
    for (const Hit &h : hits_)
        if (h.id == 0 && h.rect.contains(pos))
            return h.slot;
    return {};
}

void TSchedulerView::mousePressEvent(QMouseEvent *event) {
    setFocus();
    // the events are drawn over the slotCount: the last hit drawn wins
    for (qsizetype i = hits_.size() - 1; i >= 0; --i) {
        if (!hits_[i].rect.contains(event->position().toPoint()))
            continue;
        // A click sets one of the two and clears the other: on an event the slot becomes null, on
        // a slot the selected id becomes 0. The Enter and double-click handling chooses between
        // editing and creating by this.
        selected_ = hits_[i].id;
        selectedSlot_ = hits_[i].id ? QDateTime() : hits_[i].slot;
        if (hits_[i].id == 0 && (kind_ == SchedulerViewKind::Month || kind_ == SchedulerViewKind::Year))
            date_ = hits_[i].slot.date();
        update();
        return;
    }
}

void TSchedulerView::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt sends the second press of a double click as this event alone, so the selection is brought
    // up to date here before it is used.
    mousePressEvent(event);
    if (selected_)
        emit editEvent(selected_);
    else if (selectedSlot_.isValid())
        emit newEvent(selectedSlot_);
}

void TSchedulerView::wheelEvent(QWheelEvent *event) {
    // One notch of a usual wheel is 120 units. Smaller movements from a touchpad give zero steps
    // and are ignored; turning the wheel up is positive and goes back in time.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    if (kind_ == SchedulerViewKind::Day || kind_ == SchedulerViewKind::WorkWeek ||
        kind_ == SchedulerViewKind::Week) {
        // This moves the first visible hour within the day. paintTimeGrid narrows it further to
        // what the height and the work time allow, so scrolling has no visible effect while the
        // whole range fits.
        topHour_ = std::clamp(topHour_ - steps, 0, 23);
        update();
    } else {
        // Through SetDate, so the events are fetched and the navigators follow. Kinds other than
        // month move by seven days per notch.
        SetDate(kind_ == SchedulerViewKind::Month ? date_.addMonths(-steps) : date_.addDays(-steps * 7));
    }
}

void TSchedulerView::keyPressEvent(QKeyEvent *event) {
    // In the month view Up and Down move by one row of the grid, which is a week; in the other
    // views they move by one day.
    const int step = kind_ == SchedulerViewKind::Month ? 7 : 1;
    switch (event->key()) {
        case Qt::Key_Left:
            SetDate(date_.addDays(-1));
            return;
        case Qt::Key_Right:
            SetDate(date_.addDays(1));
            return;
        case Qt::Key_Up:
            SetDate(date_.addDays(-step));
            return;
        case Qt::Key_Down:
            SetDate(date_.addDays(step));
            return;
        case Qt::Key_PageUp:
            // Outside the month view the date lands just before the shown range: in a week this is
            // the Saturday before its Sunday, so the whole previous week comes up. PageDown goes
            // to the day after the range in the same way.
            SetDate(kind_ == SchedulerViewKind::Month ? date_.addMonths(-1) : FirstDay().addDays(-1));
            return;
        case Qt::Key_PageDown:
            SetDate(kind_ == SchedulerViewKind::Month ? date_.addMonths(1) : LastDay().addDays(1));
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A selected event is opened. Otherwise a new one is asked for at the chosen slot, or
            // at the start of work on the current date when no slot was picked.
            if (selected_)
                emit editEvent(selected_);
            else
                emit newEvent(selectedSlot_.isValid() ? selectedSlot_
                                                      : QDateTime(date_, QTime(kWorkStart, 0)));
            return;
        case Qt::Key_Insert:
            emit newEvent(selectedSlot_.isValid() ? selectedSlot_ : QDateTime(date_, QTime(kWorkStart, 0)));
            return;
        case Qt::Key_Delete:
            // The view only asks for the deletion; the screen puts the question to the user and
            // removes the event.
            if (selected_)
                emit deleteEvent(selected_);
            return;
        case Qt::Key_Tab: {
            // the next event of the view
            if (events_.isEmpty())
                break;
            qsizetype at = -1;
            for (qsizetype i = 0; i < events_.size(); ++i)
                if (events_[i].id == selected_)
                    at = i;
            SelectEvent(events_[(at + 1) % events_.size()].id);
            return;
        }
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

// ==== the holiday editor ================================================================================

THolidaysEditorForm::THolidaysEditorForm(THolidayList &list, QWidget *parent) : QDialog(parent), list_(list) {
    // The tree is the working copy: locations at the top level, their holidays below, and the
    // check marks for visibility. The list is held by reference and changed in Apply alone, so
    // Cancel leaves it untouched. It has to outlive the dialog.
    setObjectName(QStringLiteral("HolidaysEditorForm"));
    setWindowTitle(QStringLiteral("Holidays Editor"));
    auto *layout = new QVBoxLayout(this);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderLabels({QStringLiteral("Location / Holiday"), QStringLiteral("Date")});
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (const THolidayLocation &l : list.locations) {
        auto *loc = new QTreeWidgetItem(tree, {l.name});
        loc->setFlags(loc->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        loc->setCheckState(0, l.visible ? Qt::Checked : Qt::Unchecked);
        for (const THoliday &h : l.holidays) {
            // The date is shown in ISO form because the user can edit the cell and Apply reads the
            // same form back.
            auto *item = new QTreeWidgetItem(loc, {h.name, h.date.toString(Qt::ISODate)});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
            item->setCheckState(0, h.visible ? Qt::Checked : Qt::Unchecked);
        }
    }
    tree->expandAll();
    layout->addWidget(tree, 1);
    auto *row = new QHBoxLayout;
    auto *addLocation = new QPushButton(QStringLiteral("Add &Location"), this);
    addLocation->setObjectName(QStringLiteral("btnAddLocation"));
    auto *addHoliday = new QPushButton(QStringLiteral("Add &Holiday"), this);
    addHoliday->setObjectName(QStringLiteral("btnAddHoliday"));
    auto *remove = new QPushButton(QStringLiteral("&Delete"), this);
    remove->setObjectName(QStringLiteral("btnDelete"));
    for (QPushButton *b : {addLocation, addHoliday, remove}) {
        // Otherwise one of these buttons could take over the Enter key from OK.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(addLocation, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Location"), QStringLiteral("Name"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok && !name.trimmed().isEmpty())
            AddLocation(name.trimmed());
    });
    connect(addHoliday, &QPushButton::clicked, this, [this] {
        QDialog ask(this);
        ask.setObjectName(QStringLiteral("HolidayDialog"));
        ask.setWindowTitle(QStringLiteral("Holiday"));
        auto *form = new QFormLayout(&ask);
        auto *name = new QLineEdit(&ask);
        auto *date = new QDateEdit(QDate::currentDate(), &ask);
        date->setCalendarPopup(true);
        form->addRow(QStringLiteral("Name"), name);
        form->addRow(QStringLiteral("Date"), date);
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
        form->addRow(box);
        connect(box, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
        // A name of blanks adds nothing, the same as Cancel.
        if (ExecModal(ask) == QDialog::Accepted && !name->text().trimmed().isEmpty())
            AddHoliday(name->text().trimmed(), date->date());
    });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
    // The list is written before the dialog reports acceptance, so the caller can redraw from it
    // as soon as ExecModal returns.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(460, 420);
}

void THolidaysEditorForm::AddLocation(const QString &name) {
    auto *loc = new QTreeWidgetItem(tree, {name});
    loc->setFlags(loc->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    loc->setCheckState(0, Qt::Checked);
    // Becoming the current item makes the new location the target of the next Add Holiday.
    tree->setCurrentItem(loc);
}

// The holiday goes under the current location, or under the location of the current holiday. The
// tree thus stays two levels deep, which is what Apply reads; with nothing current the user is
// asked to choose first.
void THolidaysEditorForm::AddHoliday(const QString &name, const QDate &date) {
    QTreeWidgetItem *loc = tree->currentItem();
    if (loc && loc->parent())
        loc = loc->parent();
    if (!loc) {
        MessageDlg(QStringLiteral("Choose or add a location first."), mtInformation, mbOK);
        return;
    }
    auto *item = new QTreeWidgetItem(loc, {name, date.toString(Qt::ISODate)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    item->setCheckState(0, Qt::Checked);
    loc->setExpanded(true);
    tree->setCurrentItem(item);
}

void THolidaysEditorForm::DeleteCurrent() {
    // Deleting an item takes it out of the tree together with its children, so removing a location
    // removes its holidays. With no current item this does nothing.
    delete tree->currentItem();
}

// Builds a new list from the tree and replaces the old one in a single assignment at the end.
void THolidaysEditorForm::Apply() {
    THolidayList edited;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *loc = tree->topLevelItem(i);
        THolidayLocation l{loc->text(0).trimmed(), loc->checkState(0) == Qt::Checked, {}};
        for (int k = 0; k < loc->childCount(); ++k) {
            const QTreeWidgetItem *h = loc->child(k);
            const QDate date = QDate::fromString(h->text(1).trimmed(), Qt::ISODate);
            // A row whose date was typed wrongly, such as 2024-02-30, or whose name is blank is
            // left out without a message.
            if (date.isValid() && !h->text(0).trimmed().isEmpty())
                l.holidays.append({h->text(0).trimmed(), date, h->checkState(0) == Qt::Checked});
        }
        // A location without a name is dropped along with the holidays below it.
        if (!l.name.isEmpty())
            edited.locations.append(l);
    }
    list_ = edited;
}

// ==== the calendar screen ===============================================================================

TRCalendarForm::TRCalendarForm(QWidget *parent) : TScreenForm(parent) {
    setObjectName(QStringLiteral("RCalendarForm"));
    setWindowTitle(QStringLiteral("Calendar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *head = new QHBoxLayout;
    lblHeader = new QLabel(this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    QFont f = lblHeader->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    lblHeader->setFont(f);
    head->addWidget(lblHeader);
    head->addStretch();
    btnHolidaysEditor = new QPushButton(QStringLiteral("Holidays\n Editor"), this);
    btnHolidaysEditor->setObjectName(QStringLiteral("btnHolidaysEditor"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    head->addWidget(btnHolidaysEditor);
    head->addWidget(CloseBtn);
    layout->addLayout(head);
    ribbon = new Ribbon(this);
    ribbon->setObjectName(QStringLiteral("ribbon"));
    layout->addWidget(ribbon);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto *c = new QCalendarWidget(this);
        c->setObjectName(QStringLiteral("navigator%1").arg(i + 1));
        c->setFirstDayOfWeek(Qt::Sunday);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // The first calendar alone can be paged by the user; the other two show the months that
        // follow it.
        c->setNavigationBarVisible(i == 0);
        // Sunday to Friday are work days
        QTextCharFormat workDay, offDay;
        workDay.setForeground(palette().text());
        offDay.setForeground(QColor(Qt::red).darker(110));
        c->setWeekdayTextFormat(Qt::Sunday, workDay);
        c->setWeekdayTextFormat(Qt::Saturday, offDay);
        c->setMaximumWidth(260);
        left->addWidget(c);
        navigator << c;
        // The scheduler is created further down, which is fine because this runs on a click and
        // not during construction.
        connect(c, &QCalendarWidget::clicked, this, [this](const QDate &d) { scheduler->SetDate(d); });
    }
    left->addStretch();
    body->addLayout(left);
    scheduler = new TSchedulerView(this);
    body->addWidget(scheduler, 1);
    layout->addLayout(body, 1);
    buildRibbon();
    connect(scheduler, &TSchedulerView::editEvent, this,
            [this](qint32 id) { RunHandler([this, id] { EditEvent(id); }); });
    connect(scheduler, &TSchedulerView::newEvent, this,
            [this](const QDateTime &at) { RunHandler([this, at] { NewEvent(at); }); });
    connect(scheduler, &TSchedulerView::deleteEvent, this, [this](qint32 id) {
        RunHandler([this, id] {
            // No is the default button, so a hasty Enter keeps the event.
            if (MessageDlgCaption(QStringLiteral("Confirm!"),
                                  QStringLiteral("Are you sure you want to delete this event?"), mtWarning,
                                  mbYesNo, mbNo) != mrYes)
                return;
            CalendarData().DeleteReminderEvent(id);
            refresh();
        });
    });
    // Reached from the ribbon, the keys, the wheel and the navigators alike, since they all change
    // the date through SetDate.
    connect(scheduler, &TSchedulerView::dateChanged, this, [this] { paintNavigator(); });
    connect(navigator[0], &QCalendarWidget::currentPageChanged, this, [this](int y, int m) {
        for (int i = 1; i < navigator.size(); ++i)
            navigator[i]->setCurrentPage(QDate(y, m, 1).addMonths(i).year(),
                                         QDate(y, m, 1).addMonths(i).month());
        paintNavigator();
    });
    connect(btnHolidaysEditor, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnHolidaysEditorClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { CloseBtnClick(); }); });
    // The screen frees itself once it is closed, so nobody may use a pointer to it after close().
    setAttribute(Qt::WA_DeleteOnClose);
}

TRCalendarForm::~TRCalendarForm() = default;

QAction *TRCalendarForm::Action(const QString &objectName) const {
    // Returns null for a name that no action has. The callers here use the result directly, so the
    // names they pass must match those given to ribbonAction.
    return findChild<QAction *>(objectName);
}

// An action of the ribbon, named for the tests; one with a key is the screen's own shortcut.
QAction *TRCalendarForm::ribbonAction(const char *name, const QString &text, std::function<void()> f,
                                      const QKeySequence &key) {
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The key works while the focus is somewhere in this screen. The action must also be added
        // to the screen itself, since a shortcut belongs to the widgets that hold its action.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    // This answers triggered, which a click or the key sends and setChecked does not. Code can
    // therefore set a check mark without running the handler.
    connect(a, &QAction::triggered, this, [this, f] { RunHandler(f); });
    return a;
}

void TRCalendarForm::buildRibbon() {
    RibbonPage *home = buildHomePage();
    buildViewPage();
    buildFilePage();
    // The pages are built first and Home is then chosen by name of its pointer, so the order of
    // building does not decide which page is shown.
    ribbon->setCurrentPage(home);
}

RibbonPage *TRCalendarForm::buildHomePage() {
    RibbonPage *home = ribbon->addPage(QStringLiteral("Home"));
    RibbonGroup *event = home->addGroup(QStringLiteral("Event"));
    event->addItem(ribbonAction(
        "actNewEvent", QStringLiteral("New Event"),
        [this] { NewEvent(QDateTime(scheduler->Date(), QTime(9, 0))); }, QKeySequence(Qt::CTRL | Qt::Key_N)));
    event->addItem(ribbonAction("actNewRecurringEvent", QStringLiteral("New Recurring Event"),
                                [this] { NewEvent(QDateTime(scheduler->Date(), QTime(9, 0)), true); }));
    RibbonGroup *nav = home->addGroup(QStringLiteral("Navigation"));
    nav->addItem(ribbonAction(
        "actBackward", QStringLiteral("Backward"),
        [this] {
            // Month and year views keep the day and change the month or year. The others step just
            // outside the shown range: from the week starting Sunday 9 June 2024 this goes to
            // Saturday 8 June, which brings up the week before.
            scheduler->SetDate(scheduler->Kind() == SchedulerViewKind::Month ? scheduler->Date().addMonths(-1)
                               : scheduler->Kind() == SchedulerViewKind::Year
                                   ? scheduler->Date().addYears(-1)
                                   : scheduler->FirstDay().addDays(-1));
        },
        QKeySequence(Qt::ALT | Qt::Key_Left)));
    nav->addItem(ribbonAction(
        "actForward", QStringLiteral("Forward"),
        [this] {
            scheduler->SetDate(scheduler->Kind() == SchedulerViewKind::Month ? scheduler->Date().addMonths(1)
                               : scheduler->Kind() == SchedulerViewKind::Year
                                   ? scheduler->Date().addYears(1)
                                   : scheduler->LastDay().addDays(1));
        },
        QKeySequence(Qt::ALT | Qt::Key_Right)));
    nav->addItem(ribbonAction(
        "actToday", QStringLiteral("Today"), [this] { scheduler->SetDate(QDate::currentDate()); },
        QKeySequence(Qt::ALT | Qt::Key_Home)));
    nav->addItem(ribbonAction(
        "actGoToDate", QStringLiteral("Go to Date"),
        [this] {
            QDialog ask(this);
            ask.setObjectName(QStringLiteral("GoToDateDialog"));
            ask.setWindowTitle(QStringLiteral("Go to Date"));
            auto *form = new QFormLayout(&ask);
            auto *date = new QDateEdit(scheduler->Date(), &ask);
            date->setCalendarPopup(true);
            date->setDisplayFormat(QtShortDateFormat());
            form->addRow(QStringLiteral("Date"), date);
            auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
            form->addRow(box);
            connect(box, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
            connect(box, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
            if (ExecModal(ask) == QDialog::Accepted)
                scheduler->SetDate(date->date());
        },
        QKeySequence(Qt::CTRL | Qt::Key_G)));
    nav->addItem(ribbonAction("actNext7Days", QStringLiteral("Next 7 Days"), [this] {
        scheduler->SetKind(SchedulerViewKind::Week);
        scheduler->SetDate(QDate::currentDate());
    }));
    RibbonGroup *arrange = home->addGroup(QStringLiteral("Arrange"));
    // An action group is exclusive by default, so checking one view clears the mark on the others.
    auto *views = new QActionGroup(this);
    // The order of the rows also hands out the shortcuts, from Ctrl+Alt+1 for Day to Ctrl+Alt+8
    // for Agenda. Inserting a row shifts the keys of those after it.
    const std::pair<const char *, std::pair<const char *, SchedulerViewKind>> kinds[] = {
        {"actDayView", {"Day", SchedulerViewKind::Day}},
        {"actWorkWeekView", {"Work Week", SchedulerViewKind::WorkWeek}},
        {"actWeekView", {"Week", SchedulerViewKind::Week}},
        {"actMonthView", {"Month", SchedulerViewKind::Month}},
        {"actTimelineView", {"Timeline", SchedulerViewKind::Timeline}},
        {"actYearView", {"Year", SchedulerViewKind::Year}},
        {"actGanttView", {"Gantt View", SchedulerViewKind::Gantt}},
        {"actAgendaView", {"Agenda", SchedulerViewKind::Agenda}}};
    int n = 0;
    for (const auto &[name, v] : kinds) {
        const SchedulerViewKind kind = v.second;
        QAction *a = ribbonAction(
            name, QLatin1String(v.first),
            [this, kind] {
                scheduler->SetKind(kind);
                // the day view shows the work time only
                scheduler->SetWorkTimeOnly(kind == SchedulerViewKind::Day ||
                                           Action(QStringLiteral("actWorkingHours"))->isChecked());
            },
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_1 + n++)));
        a->setCheckable(true);
        views->addAction(a);
        arrange->addItem(a);
    }
    RibbonGroup *groupBy = home->addGroup(QStringLiteral("Group By"));
    auto *groups = new QActionGroup(this);
    for (const auto &[name, text] :
         {std::pair{"actGroupNone", "No Group"}, std::pair{"actGroupDate", "Group by Date"},
          std::pair{"actGroupResource", "Group by Resource"}}) {
        // The resource entry is the one that switches grouping on; the other two both switch it
        // off.
        const bool resource = QLatin1String(name) == QLatin1String("actGroupResource");
        QAction *a = ribbonAction(name, QLatin1String(text),
                                  [this, resource] { scheduler->SetGroupByResource(resource); });
        a->setCheckable(true);
        groups->addAction(a);
        groupBy->addItem(a);
    }
    Action(QStringLiteral("actGroupDate"))->setChecked(true);
    return home;
}

void TRCalendarForm::buildViewPage() {
    RibbonPage *view = ribbon->addPage(QStringLiteral("View"));
    RibbonGroup *scale = view->addGroup(QStringLiteral("Time Scale"));
    auto *scales = new QActionGroup(this);
    // These scales divide an hour evenly, so a slot boundary falls on each full hour, where the
    // grid draws its darker line.
    for (int minutes : {60, 30, 15, 10, 6, 5}) {
        // The temporary name lives until the call ends, which is enough because ribbonAction
        // copies it into the object name.
        QAction *a = ribbonAction(QStringLiteral("actScale%1").arg(minutes).toLatin1().constData(),
                                  QStringLiteral("%1 Minutes").arg(minutes),
                                  [this, minutes] { scheduler->SetTimeScale(minutes); });
        a->setCheckable(true);
        scales->addAction(a);
        scale->addItem(a);
    }
    RibbonGroup *options = view->addGroup(QStringLiteral("Options"));
    // The options do their work on toggled and give triggered an empty handler, so they also take
    // effect when code changes the check mark.
    QAction *compress = ribbonAction("actCompressWeekends", QStringLiteral("Compress Weekends"), [] {});
    compress->setCheckable(true);
    connect(compress, &QAction::toggled, this, [this](bool on) { scheduler->SetCompressWeekends(on); });
    QAction *working = ribbonAction("actWorkingHours", QStringLiteral("Working Hours"), [] {});
    working->setCheckable(true);
    connect(working, &QAction::toggled, this, [this](bool on) {
        // The day view stays on work time even when the option is switched off.
        scheduler->SetWorkTimeOnly(on || scheduler->Kind() == SchedulerViewKind::Day);
    });
    QAction *snap = ribbonAction("actSnapEvents", QStringLiteral("Snap Events to Time Slots"), [] {});
    snap->setCheckable(true);
    // Checked before the connection is made, so the setter is not called while the ribbon is being
    // built.
    snap->setChecked(true);
    connect(snap, &QAction::toggled, this, [this](bool on) { scheduler->SetSnapToSlots(on); });
    for (QAction *a : {compress, working, snap}) options->addItem(a);
    RibbonGroup *layoutGroup = view->addGroup(QStringLiteral("Layout"));
    QAction *showNavigator = ribbonAction("actDateNavigator", QStringLiteral("Date Navigator"), [] {});
    showNavigator->setCheckable(true);
    showNavigator->setChecked(true);
    connect(showNavigator, &QAction::toggled, this, [this](bool on) {
        for (QCalendarWidget *c : navigator) c->setVisible(on);
    });
    layoutGroup->addItem(showNavigator);
    layoutGroup->addItem(
        ribbonAction("actResourcesLayout", QStringLiteral("Resources Layout Editor"), [this] {
            TCalendarData &c = CalendarData();
            bool ok = false;
            const QString name =
                QInputDialog::getText(this, QStringLiteral("Resources Layout Editor"),
                                      QStringLiteral("New resource name"), QLineEdit::Normal, QString(), &ok);
            if (!ok || name.trimmed().isEmpty())
                return;
            c.AddResource(name.trimmed());
            // A repaint is enough, as resourceIds reads the resource table again at each paint of
            // the grid.
            scheduler->update();
        }));
}

void TRCalendarForm::buildFilePage() {
    RibbonPage *file = ribbon->addPage(QStringLiteral("File"));
    RibbonGroup *print = file->addGroup(QStringLiteral("Print"));
    // Prints by drawing the view itself, so paper and screen show the same range. Both actions
    // hold a copy of the lambda, because they run long after this method has returned.
    const auto render = [this](QPrinter *printer) {
        QPainter p(printer);
        const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
        // The smaller ratio fits the whole view on the page without distortion: a page of 2000 by
        // 1400 and a view of 1000 by 800 give 2 and 1.75, and 1.75 is used.
        const double s =
            std::min(double(page.width()) / scheduler->width(), double(page.height()) / scheduler->height());
        p.scale(s, s);
        scheduler->render(&p);
    };
    print->addItem(ribbonAction(
        "actPrint", QStringLiteral("Print"),
        [this, render] {
            QPrinter printer;
            QPrintDialog dialog(&printer, this);
            if (ExecModal(dialog) == QDialog::Accepted)
                render(&printer);
        },
        QKeySequence(Qt::CTRL | Qt::Key_P)));
    print->addItem(ribbonAction("actPrintPreview", QStringLiteral("Print Preview"), [this, render] {
        QPrinter printer;
        printer.setPageOrientation(QPageLayout::Landscape);
        QPrintPreviewDialog preview(&printer, this);
        // The preview asks for painting again when the user changes its settings, so the page is
        // drawn on request and not just once.
        connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, render);
        ExecModal(preview);
    }));
    print->addItem(ribbonAction("actPageSetup", QStringLiteral("Page Setup"), [this] {
        QPrinter printer;
        QPageSetupDialog dialog(&printer, this);
        ExecModal(dialog);
    }));
}

void TRCalendarForm::paintNavigator() {
    const QDate shown = scheduler->Date();
    // Selecting a date can turn the page, and the page signal leads back into this method.
    // Blocking it prevents the repeat; the other two calendars are set in the loop below instead.
    const QSignalBlocker quiet(navigator[0]);
    // While the user merely turns pages the selected date has not changed, so the page they went
    // to stays.
    if (navigator[0]->selectedDate() != shown)
        navigator[0]->setSelectedDate(shown);
    for (int i = 0; i < navigator.size(); ++i) {
        QCalendarWidget *c = navigator[i];
        if (i > 0) {
            const QDate m = QDate(navigator[0]->yearShown(), navigator[0]->monthShown(), 1).addMonths(i);
            c->setCurrentPage(m.year(), m.month());
        }
        // A null date clears the formats of all dates, so marks of holidays that were removed or
        // hidden disappear.
        c->setDateTextFormat(QDate(), QTextCharFormat());
        const QDate first(c->yearShown(), c->monthShown(), 1);
        QTextCharFormat holiday;
        holiday.setForeground(QColor(Qt::red).darker(120));
        holiday.setBackground(QColor(0xfd, 0xe2, 0xe2));
        holiday.setFontWeight(QFont::Bold);
        for (QDate d = first; d.month() == first.month(); d = d.addDays(1))
            if (!CalendarData().Holidays.holidaysOn(d).isEmpty())
                c->setDateTextFormat(d, holiday);
    }
}

// Reload does not emit dateChanged, so the navigators have to be painted here as well; an edit in
// the holiday list changes their colours too.
void TRCalendarForm::refresh() {
    scheduler->Reload();
    paintNavigator();
}

void TRCalendarForm::FormShow() {
    lblHeader->setText(QStringLiteral("Calendar"));
    TCalendarData &c = CalendarData();
    // Comes before SetDate, which fetches the events at once and needs the data open. The holidays
    // are also loaded before the navigators are coloured.
    c.OpenScheduler();
    if (QFileInfo::exists(HolidayFilePath())) {
        try {
            c.LoadHolidays();
        } catch (const std::exception &) {
            // a holiday file that cannot be read leaves the calendar without holidays
        }
    }
    scheduler->SetDate(WorkingDate.isValid() ? WorkingDate : QDate::currentDate());
    scheduler->SetTimeScale(15);
    // Checking does not run the handlers of these actions, so the marks only show the state; the
    // scale itself was set by the call above.
    Action(QStringLiteral("actWeekView"))->setChecked(true);
    Action(QStringLiteral("actScale15"))->setChecked(true);
    paintNavigator();
    if (MainForm && parentWidget())
        resize(parentWidget()->size());
    // The arrow keys and Enter work at once, without a click into the view first.
    scheduler->setFocus();
}

void TRCalendarForm::FormClose() {
    // A failed save is reported as a warning and the screen still closes, so a file that cannot be
    // written does not trap the user here.
    try {
        CalendarData().SaveHolidays();
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtWarning, mbOK);
    }
    TScreenForm::FormClose();
}

void TRCalendarForm::btnHolidaysEditorClick() {
    // The editor changes the shared list in place. It reaches storage when FormClose calls
    // SaveHolidays.
    THolidaysEditorForm editor(CalendarData().Holidays, this);
    if (ExecModal(editor) == QDialog::Accepted)
        refresh();
}

void TRCalendarForm::CloseBtnClick() {
    close();
}

void TRCalendarForm::EditEvent(qint32 id) {
    DataSet &ds = CalendarData().cdsScheduler;
    // The editor is given no id, so the record must be made current before it opens. An event that
    // is no longer there is quietly skipped.
    if (!ds.Locate(QStringLiteral("ID"), id))
        return;
    TREventEditorForm editor(this);
    // A rejected dialog can leave the record in edit, and that would carry half-made changes into
    // the next action on the dataset.
    if (ExecModal(editor) != QDialog::Accepted && ds.IsEditing())
        ds.Cancel();
    refresh();
}

// Appends a pending record, fills in defaults and opens the same editor as EditEvent. The record
// is not posted here: leaving either dialog with Cancel drops it.
void TRCalendarForm::NewEvent(const QDateTime &start, bool recurring) {
    DataSet &ds = CalendarData().cdsScheduler;
    ds.Append();
    ds.FieldByName(QStringLiteral("SSTART")).SetAsDateTime(start);
    // The event is one slot long, so at a scale of 15 one that starts at 09:00 ends at 09:15.
    ds.FieldByName(QStringLiteral("FINISH"))
        .SetAsDateTime(start.addSecs(qint64(scheduler->TimeScale()) * 60));
    ds.FieldByName(QStringLiteral("SOPTION")).SetAsInteger(EventEnabled | EventReminder);
    // Goes with the reminder flag set above: an event at 09:00 is due for its reminder at 08:45
    // unless the user changes it.
    ds.FieldByName(QStringLiteral("REMINDERMINUTESBEFORESTART")).SetAsInteger(15);
    if (recurring) {
        QDialog ask(this);
        ask.setObjectName(QStringLiteral("RecurrenceDialog"));
        ask.setWindowTitle(QStringLiteral("Event Recurrence"));
        auto *form = new QFormLayout(&ask);
        auto *freq = new QComboBox(&ask);
        freq->setObjectName(QStringLiteral("cbFrequency"));
        freq->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"),
                        QStringLiteral("Yearly")});
        freq->setCurrentIndex(1);
        auto *every = new QSpinBox(&ask);
        every->setObjectName(QStringLiteral("spEvery"));
        every->setRange(1, 99);
        auto *count = new QSpinBox(&ask);
        count->setObjectName(QStringLiteral("spCount"));
        count->setRange(0, 999);
        count->setValue(10);
        // Shown in place of the lowest value, so a count of 0 means that the recurrence has no
        // end.
        count->setSpecialValueText(QStringLiteral("No end date"));
        form->addRow(QStringLiteral("Recurrence"), freq);
        form->addRow(QStringLiteral("Every"), every);
        form->addRow(QStringLiteral("End after (occurrences)"), count);
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
        form->addRow(box);
        connect(box, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
        if (ExecModal(ask) != QDialog::Accepted) {
            ds.Cancel();
            return;
        }
        TRecurrence r;
        // The index is cast straight to the enumeration, so the entries of the box must stay in
        // the order of its values.
        r.frequency = TRecurrence::Frequency(freq->currentIndex());
        r.interval = every->value();
        r.count = count->value();
        ds.FieldByName(QStringLiteral("EVENTTYPE")).SetAsString(QStringLiteral("1"));
        ds.FieldByName(QStringLiteral("RECURRENCEINFO")).SetValue(r.text().toUtf8());
    }
    TREventEditorForm editor(this);
    if (ExecModal(editor) != QDialog::Accepted && ds.IsEditing())
        ds.Cancel();
    refresh();
}
