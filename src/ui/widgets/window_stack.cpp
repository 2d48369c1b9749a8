#include "ui/widgets/window_stack.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QEvent>
#include <QPointer>
#include <QWindow>

namespace gr {

namespace {

bool isDialog(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (type == Qt::Dialog || type == Qt::Sheet);
}

// Windows the window manager stacks on its own terms, or that are not windows of the program's
// own: never a parent for a dialog.
bool canHoldDialogs(const QWidget* w) {
    switch (w->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
        case Qt::Drawer:
            return false;
        default:
            return w->isWindow() && w->isVisible() && !w->isMinimized() && w->windowHandle() != nullptr;
    }
}

// Whether w is `root` or hangs from it, by parent widget or by transient parent.
bool belongsTo(const QWidget* w, const QWidget* root) {
    if (!root) return false;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p == root) return true;
    }
    const QWindow* rootWindow = root->windowHandle();
    for (const QWindow* t = w->windowHandle(); rootWindow && t; t = t->transientParent()) {
        if (t == rootWindow) return true;
    }
    return false;
}

int stackingRank(const QWidget* w) {
    int rank = 0;
    if (w->windowFlags() & Qt::WindowStaysOnTopHint) rank += 4;
    // Tool windows and dialogs are transients, kept above the window they belong to.
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Tool || type == Qt::Dialog || type == Qt::Sheet) rank += 2;
    if (w->isActiveWindow()) rank += 1;
    return rank;
}

}  // namespace

Qt::WindowFlags fixedSizeWindowFlags() {
    return Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

QWidget* topProgramWindow(const QWidget* except) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != except && canHoldDialogs(modal) && !belongsTo(modal, except)) return modal;
    QWidget* best = nullptr;
    int bestRank = -1;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == except || !canHoldDialogs(w) || belongsTo(w, except)) continue;
        const int rank = stackingRank(w);
        if (rank > bestRank) {
            best = w;
            bestRank = rank;
        }
    }
    return best;
}

void placeAboveProgram(QWidget* dialog) {
    if (!dialog || !dialog->isWindow()) return;
    QWidget* top = topProgramWindow(dialog);
    if (!top) return;
    dialog->winId();  // the native window, whose transient parent the window manager reads when mapping it
    QWindow* handle = dialog->windowHandle();
    if (handle && handle->transientParent() != top->windowHandle())
        handle->setTransientParent(top->windowHandle());
}

void bringBack(QWidget* window) {
    if (!window) return;
    const Qt::WindowStates state = window->windowState();
    if (state & Qt::WindowMinimized)
        window->setWindowState((state & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void makeApplicationWide(std::initializer_list<QAction*> actions) {
    for (QAction* action : actions) {
        if (action) action->setShortcutContext(Qt::ApplicationShortcut);
    }
}

void TWindowKeeper::install() {
    static QPointer<TWindowKeeper> keeper;
    if (keeper || !qApp) return;
    keeper = new TWindowKeeper(qApp);
    qApp->installEventFilter(keeper);
}

bool TWindowKeeper::eventFilter(QObject* watched, QEvent* event) {
    // The show event reaches a window before the window manager is asked to map it: in time for the
    // transient parent to count.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (!isDialog(w)) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Show) {
            placeAboveProgram(w);
        } else {
            // A file dialog accepts a typed name on Return while its completion list is up: the list
            // hands the key to the name field first, the dialog closes, and the list then takes the
            // key as handled by a field that still holds the focus of its closed window, and stays
            // on screen. Whatever list a closing dialog leaves goes with it.
            for (QCompleter* completer : w->findChildren<QCompleter*>()) {
                if (completer->popup() && completer->popup()->isVisible()) completer->popup()->hide();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace gr
