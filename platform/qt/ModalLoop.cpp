#include "platform/qt/ModalLoop.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/CArchive.h"

namespace {

struct ModalRun {
    QPointer<QDialog> dialog;
    std::optional<int> endedWith;  // ended while a run nested inside it went on
};

std::vector<ModalRun>& Runs()
{
    static std::vector<ModalRun> runs;
    return runs;
}

// Keeps input away from the owners of modal runs; everything else (painting, timers,
// socket notifications) still reaches them. A click on such an owner brings the innermost
// run's window to the front instead.
class OwnerInputBlock : public QObject {
public:
    static OwnerInputBlock& Instance()
    {
        static auto* block = [] {
            auto* created = new OwnerInputBlock;
            qApp->installEventFilter(created);
            return created;
        }();
        return *block;
    }

    void Block(QWidget* window) { ++m_blocked[window]; }
    void Unblock(QWidget* window)
    {
        if (--m_blocked[window] == 0)
            m_blocked.erase(window);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (m_blocked.empty() || !IsInput(event->type()) || !target->isWidgetType())
            return false;
        if (!m_blocked.contains(static_cast<QWidget*>(target)->window()))
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            if (QWidget* front = InnermostModalWindow()) {
                front->raise();
                front->activateWindow();
            }
        }
        event->ignore();  // a close asked for now is refused
        return true;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

    std::map<QWidget*, int> m_blocked;
};

// Enters the run, and on leaving it ends the run around it if that one was ended meanwhile.
class RunScope {
public:
    explicit RunScope(QDialog& dialog)
    {
        PrepareNestedLoop();
        Runs().push_back({&dialog, std::nullopt});
    }
    ~RunScope()
    {
        Runs().pop_back();
        if (!Runs().empty() && Runs().back().endedWith && Runs().back().dialog)
            Runs().back().dialog->done(*Runs().back().endedWith);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

}  // namespace

void PrepareNestedLoop() { CArchive::ReturnReadAheadOfOpenReaders(); }

int RunModalLoop(QDialog& dialog, QWidget* owner)
{
    RunScope run(dialog);
    // The owner takes input again as soon as the dialog is done, as the loop unwinds.
    QWidget* blocked = owner ? owner->window() : nullptr;
    const auto unblock = [&blocked] {
        if (blocked)
            OwnerInputBlock::Instance().Unblock(std::exchange(blocked, nullptr));
    };
    if (blocked)
        OwnerInputBlock::Instance().Block(blocked);
    QPointer<QDialog> guard(&dialog);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, [&] {
        unblock();
        loop.quit();
    });
    dialog.setResult(0);
    dialog.show();
    if (dialog.isVisible())
        loop.exec(QEventLoop::DialogExec);
    unblock();
    return guard ? guard->result() : 0;
}

int RunMessageBoxLoop(QDialog& box)
{
    RunScope run(box);
    return box.exec();
}

void EndModalLoop(QDialog& dialog, int result)
{
    auto& runs = Runs();
    for (auto run = runs.begin(); run != runs.end(); ++run) {
        if (run->dialog != &dialog)
            continue;
        if (std::next(run) == runs.end())
            dialog.done(result);
        else
            run->endedWith = result;
        return;
    }
}

QWidget* InnermostModalWindow() { return Runs().empty() ? nullptr : Runs().back().dialog.data(); }
