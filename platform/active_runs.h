#pragma once
// The long operations under way (nested loops pumping events, pool workers), each with its stop
// flag. A window that is asked to close while any runs sets every stop flag and closes only once
// the last run has ended, so no widget is deleted under a running loop.
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace plat {

class ActiveRuns {
public:
    // Holds one run registered for its lifetime.
    class Guard {
    public:
        explicit Guard(std::atomic<qint32>* stopFlag);
        // For a run that stops through a call of its own (a download aborts its transfer); the
        // action may be called from stopAll on any thread while the guard lives.
        explicit Guard(std::function<void()> stopAction);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::atomic<qint32>* m_stopFlag = nullptr;
        quint64 m_id = 0;
    };

    static bool anyActive();
    // Sets the stop flag of every run under way. Until the last of them has ended, a run that
    // starts is stopped at once.
    static void stopAll();
    // Called on the GUI thread after the last run has ended (replaces the previous callback).
    static void setAllEndedCallback(std::function<void()> callback);
};

}  // namespace plat
