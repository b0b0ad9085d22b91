#pragma once
// Taking the time of an operation in laps: each lap returns label + "用时 " + the duration since
// the previous lap (or since construction) and starts the next one.
#include <QString>

#include <functional>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraShiJianCeLiangLei {
public:
    // The first lap starts now.
    rg_VelmoraShiJianCeLiangLei();

    // The lap text; also appended with "\r\n" to the log box when one is set and withoutLog is 0.
    QString rg_Lap(const QString& label, qint32 withoutLog = 0);

    // The log box: appends one line at the end of an edit box and scrolls to it. Set by the owner
    // once the box's window exists; an empty function means there is no box.
    void setLogBox(std::function<void(const QString& line)> append) { m_appendToLog = std::move(append); }

private:
    quint32 m_lapStart;
    std::function<void(const QString&)> m_appendToLog;
};

}  // namespace rg_Velmora_MingLingJi
