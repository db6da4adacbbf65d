#pragma once
// TRCalendarForm ("Calendar", accounts form 518): the signed-in user's events, reminders among them,
// with the firm's holidays, under a ribbon of views, navigation, time scales and printing. Events are
// edited in the event editor (ReminderWindow.h) and written at once; the holidays are chosen in the
// holiday editor and the visible ones written to the shared holiday file when the screen closes.
// TSchedulerView draws the events of the chosen view and takes the mouse and keys. The rules are
// TCalendarData's (accounts/core/Reminders.h).

#include "accounts/core/Reminders.h"

#include "accounts/core/ui/ScreenForm.h"

#include <QDialog>
#include <QWidget>

class QCalendarWidget;
class QLabel;
class QTreeWidget;
class QAction;
class QKeySequence;
class Ribbon;
class RibbonPage;

enum class SchedulerViewKind { Day, WorkWeek, Week, Month, Timeline, Year, Gantt, Agenda };

class TSchedulerView : public QWidget {
    Q_OBJECT
public:
    explicit TSchedulerView(QWidget *parent = nullptr);

    SchedulerViewKind Kind() const { return kind_; }
    void SetKind(SchedulerViewKind kind);
    QDate Date() const { return date_; }
    void SetDate(const QDate &date);
    // The days the view shows.
    QDate FirstDay() const;
    QDate LastDay() const;
    void SetTimeScale(int minutes);
    int TimeScale() const { return scale_; }
    void SetWorkTimeOnly(bool on);
    bool WorkTimeOnly() const { return workOnly_; }
    void SetCompressWeekends(bool on);
    void SetSnapToSlots(bool on) { snap_ = on; }
    void SetGroupByResource(bool on);
    // Reads the events of the shown days afresh.
    void Reload();
    const QList<TEventOccurrence> &Events() const { return events_; }
    qint32 SelectedEvent() const { return selected_; }
    void SelectEvent(qint32 id);
    // The slot under a point: its start, or invalid outside the day columns.
    QDateTime SlotAt(const QPoint &pos) const;

    // Work days Sunday to Friday, work from 09:00 to 18:00, the week from Sunday.
    static bool IsWorkDay(const QDate &date);

signals:
    void editEvent(qint32 id);              // double click or Enter on an event
    void newEvent(const QDateTime &start);  // double click or Insert on an empty slot
    void deleteEvent(qint32 id);            // Delete on an event
    void dateChanged(const QDate &date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Hit {
        QRect rect;
        qint32 id = 0;
        QDateTime slot;
    };
    QList<QDate> shownDays() const;
    void paintTimeGrid(QPainter &p, const QList<QDate> &days);
    void paintMonth(QPainter &p);
    void paintYear(QPainter &p);
    void paintLines(QPainter &p, bool perEvent);
    void paintAgenda(QPainter &p);
    void drawEvent(QPainter &p, const QRect &r, const TEventOccurrence &e);
    QList<int> resourceIds() const;

    SchedulerViewKind kind_ = SchedulerViewKind::Week;
    QDate date_ = QDate::currentDate();
    int scale_ = 30;
    bool workOnly_ = false, compress_ = false, snap_ = true, byResource_ = false;
    int topHour_ = 8;  // the first hour shown when the whole day does not fit
    QList<TEventOccurrence> events_;
    qint32 selected_ = 0;
    QDateTime selectedSlot_;
    QList<Hit> hits_;
};

class THolidaysEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit THolidaysEditorForm(THolidayList &list, QWidget *parent = nullptr);
    QTreeWidget *tree;  // locations with their holidays, each with its visible tick
    void AddLocation(const QString &name);
    void AddHoliday(const QString &name, const QDate &date);
    void DeleteCurrent();
    // Writes the tree back into the list.
    void Apply();

private:
    THolidayList &list_;
};

class TRCalendarForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TRCalendarForm(QWidget *parent = nullptr);
    ~TRCalendarForm() override;

    QLabel *lblHeader;
    Ribbon *ribbon;
    QList<QCalendarWidget *> navigator;  // three months
    TSchedulerView *scheduler;
    QPushButton *btnHolidaysEditor, *CloseBtn;

    void FormShow() override;
    void FormClose() override;
    void btnHolidaysEditorClick();
    void CloseBtnClick();
    // Opens the event editor on an event, or on a new one starting at `start`.
    void EditEvent(qint32 id);
    void NewEvent(const QDateTime &start, bool recurring = false);
    QAction *Action(const QString &objectName) const;

private:
    void buildRibbon();
    // The ribbon's pages, in the order buildRibbon adds them, and their actions.
    RibbonPage *buildHomePage();
    void buildViewPage();
    void buildFilePage();
    QAction *ribbonAction(const char *name, const QString &text, std::function<void()> f,
                          const QKeySequence &key = {});
    void refresh();
    void paintNavigator();
};
