// The tab host of the main window: every screen runs inside a tab of cxPgMain. A tab's Tag is the menu
// tag of its screen (-2 once it is free), its Hint the screen's class name and its HelpKeyword the
// package that was active when it opened; the rights follow the tab in front.
#include "shell/Main.h"

#include "platform/data/ExceptionText.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/FitPage.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/ScreenRegistry.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
constexpr int kFreeTag = -2;
constexpr int kRemotingTabLimit = 9;
}  // namespace

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent) {
    setDocumentMode(true);
    setUsesScrollButtons(true);
    // Closable from the start: report previews close from their tab, and turning it on later would put
    // a close button on the screens' tabs too (tabInserted takes theirs away).
    setTabsClosable(true);
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) {
        QWidget *page = widget(index);
        if (!page || isScreenTab(page) || index == 0)
            return;
        // The tab in front closes what it holds, as that content's own Close would (a report preview goes
        // back to the screen that opened it); a tab behind just goes and the user stays where he is.
        const QPointer<QWidget> guard = page;
        if (page == currentWidget())
            for (QWidget *content : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                content->close();
        if (!guard)
            return;
        if (const int at = indexOf(page); at >= 0) {
            removeTab(at);
            page->deleteLater();
        }
    });
}

bool TPageControl::isScreenTab(const QWidget *page) {
    return page && page->property("ScreenTab").toBool();
}

void TPageControl::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    // Screens close themselves; Home never closes. Only the other tabs keep a close button.
    QWidget *page = widget(index);
    if (index == 0 || isScreenTab(page)) {
        tabBar()->setTabButton(index, QTabBar::RightSide, nullptr);
        tabBar()->setTabButton(index, QTabBar::LeftSide, nullptr);
    }
}

QString TMainForm::TabCaption(int index) const {
    QWidget *page = cxPgMain->widget(index);
    if (!page)
        return {};
    const QVariant caption = page->property("Caption");
    return caption.isValid() ? caption.toString() : mnemonicFree(cxPgMain->tabText(index));
}

int TMainForm::VisibleTabCount() const {
    int n = 0;
    for (int i = 0; i < cxPgMain->count(); ++i) n += cxPgMain->isTabVisible(i) ? 1 : 0;
    return n;
}

QWidget *TMainForm::ActiveScreen() const {
    QWidget *page = cxPgMain->currentWidget();
    if (!TPageControl::isScreenTab(page))
        return nullptr;
    return page->property("Form").value<QWidget *>();
}

bool TMainForm::AllTabsSwitchable() const {
    for (int i = 0; i < cxPgMain->count(); ++i)
        if (cxPgMain->widget(i)->property("Tag").toInt() < -1199)
            return false;
    return true;
}

void TMainForm::ApplyTabRights(const QWidget *page) {
    // The package of the tag, else the one the screen opened under; SetFormRights makes it active.
    SetFormRights(page->property("Tag").toInt(), page->property("HelpKeyword").toString());
}

void TMainForm::ApplyActiveTabRights() {
    if (QWidget *page = cxPgMain->currentWidget())
        ApplyTabRights(page);
}

void TMainForm::FreeBlankTabs() {
    for (int i = 1; i < cxPgMain->count();) {
        QWidget *page = cxPgMain->widget(i);
        if (page->property("Tag").toInt() == kFreeTag || cxPgMain->tabText(i).isEmpty()) {
            cxPgMain->removeTab(i);
            page->deleteLater();  // with the form inside it
            continue;
        }
        ++i;
    }
}

bool TMainForm::KeepsUnsavedWork(const QString &frmClass) {
    for (int i = 1; i < cxPgMain->count(); ++i) {
        QWidget *page = cxPgMain->widget(i);
        if (!TPageControl::isScreenTab(page) || !cxPgMain->isTabVisible(i) ||
            (!frmClass.isEmpty() && page->property("Hint").toString() != frmClass))
            continue;
        QWidget *form = page->property("Form").value<QWidget *>();
        if (!form || !form->property("UnsavedChanges").toBool())
            continue;
        cxPgMain->setCurrentIndex(i);
        if (!form->close())
            return true;  // it stays, with what was typed
    }
    return false;
}

QWidget *TMainForm::SheetOf(QWidget *form) const {
    for (QWidget *w = form; w; w = w->parentWidget())
        if (cxPgMain->indexOf(w) > 0)
            return w;
    return nullptr;
}

QWidget *TMainForm::CreateForm(const QString &frmClass, QObject *Sender, const QString &prm) {
    FreeBlankTabs();
    if (WebRemoting::isActive() && VisibleTabCount() >= kRemotingTabLimit) {
        MessageDlg(
            QStringLiteral("Reached maximum allowed tabs! (9)\n\rPlease close unused tabs to open new ones."),
            mtInformation, mbOK);
        return nullptr;
    }
    QString caption;
    int tag = 0;
    if (auto *action = qobject_cast<QAction *>(Sender)) {
        const QVariant given = action->property("Caption");
        caption = given.isValid() ? given.toString() : mnemonicFree(action->text());
        tag = tagOf(action);
    } else if (auto *button = qobject_cast<QAbstractButton *>(Sender)) {
        caption = mnemonicFree(button->text());
        tag = tagOf(button);
    } else {
        caption = ActiveMenuCaption;
        tag = ActiveMenuTag;
    }

    for (int i = 0; i < cxPgMain->count(); ++i) {
        QWidget *page = cxPgMain->widget(i);
        if (TabCaption(i) == caption && page->property("Tag").toInt() == tag && cxPgMain->isTabVisible(i)) {
            ++formsOpened_;
            if (cxPgMain->currentIndex() == i)
                ApplyTabRights(page);
            else
                cxPgMain->setCurrentIndex(i);  // the page change sets the rights of the tab
            return page->property("Form").value<QWidget *>();
        }
    }

    // Another screen of the class works on the same documents: one with unsaved changes is not replaced.
    if (KeepsUnsavedWork(frmClass))
        return nullptr;
    if (!IsScreenClassRegistered(frmClass)) {
        MessageDlg(ScreenNotAvailableMessage(caption.isEmpty() ? frmClass : caption), mtInformation, mbOK);
        return nullptr;
    }
    auto *sheet = new QWidget;
    sheet->setProperty("ScreenTab", true);
    sheet->setProperty("Tag", tag);
    sheet->setProperty("Hint", frmClass);
    sheet->setProperty("HelpKeyword", CurrentPkgCode);
    sheet->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    SetActivePackage(CurrentPkgCode);
    QWidget *form = nullptr;
    try {
        form = CreateScreen(frmClass, sheet);
    } catch (const SilentAbort &) {
        form = nullptr;
    } catch (const std::exception &e) {
        delete sheet;
        MessageDlg(exceptionText(e), mtError, mbOK);
        return nullptr;
    }
    if (!form) {
        delete sheet;
        return nullptr;
    }
    form->setWindowFlags(Qt::Widget);
    setTag(form, tag);
    setHint(form, prm);
    form->setWindowTitle(caption);
    layout->addWidget(FitInScrollArea(form, sheet));
    sheet->setProperty("Form", QVariant::fromValue(form));
    form->installEventFilter(this);
    connect(form, &QObject::destroyed, this, [this, sheet](QObject *) {
        if (!closing_ && cxPgMain->indexOf(sheet) > 0 && sheet->property("Tag").toInt() != kFreeTag)
            ProcFrmDestroy(sheet);
    });
    sheet->setProperty("Caption", caption);
    const int index = cxPgMain->addTab(sheet, literalAmpersands(caption));
    ++formsOpened_;
    cxPgMain->setFocus();
    if (cxPgMain->currentIndex() == index)
        ApplyTabRights(sheet);
    else
        cxPgMain->setCurrentIndex(index);
    form->show();
    // A screen whose show put the keyboard on one of its fields keeps it there.
    if (QWidget *f = QApplication::focusWidget(); !f || !form->isAncestorOf(f))
        form->setFocus();
    return form;
}

void TMainForm::ProcFrmDestroy(QWidget *form) {
    // The closing form's own tab is blanked, wherever it stands; Home comes to the front.
    QWidget *sheet = SheetOf(form);
    if (!sheet || closing_)
        return;
    const int index = cxPgMain->indexOf(sheet);
    sheet->setProperty("Hint", QString());
    sheet->setProperty("Caption", QString());
    sheet->setProperty("Tag", kFreeTag);
    cxPgMain->setTabText(index, QString());
    cxPgMain->setTabVisible(index, false);
    cxPgMain->setCurrentIndex(0);
}

QWidget *TMainForm::CreateTab(const QString &TabCaption) {
    if (QWidget *found = CheckTab(TabCaption))
        return found;
    auto *sheet = new QWidget;
    sheet->setAutoFillBackground(true);
    sheet->setPalette(cxTabSheet0->palette());
    sheet->setProperty("Hint", TabCaption);
    sheet->setProperty("Caption", TabCaption);
    const int index = cxPgMain->addTab(sheet, literalAmpersands(TabCaption));
    cxPgMain->setCurrentIndex(index);
    return sheet;
}

QWidget *TMainForm::CheckTab(const QString &TabCaption) {
    for (int i = cxPgMain->count() - 1; i >= 1; --i) {
        // Only the host's own tabs carry a Hint; a report preview's tab is left alone.
        QWidget *page = cxPgMain->widget(i);
        const QVariant hint = page->property("Hint");
        if (hint.isValid() && hint.toString().isEmpty()) {
            cxPgMain->removeTab(i);
            page->deleteLater();
        }
    }
    for (int i = cxPgMain->count() - 1; i >= 1; --i) {
        if (this->TabCaption(i) == TabCaption) {
            cxPgMain->setCurrentIndex(i);
            return cxPgMain->widget(i);
        }
    }
    return nullptr;
}
