#pragma once
// Holders of the JSON package's node, document and file classes. Nothing parses, builds, reads
// or writes JSON: the tree box holds one document, and the program one global node, so that
// they exist with their defaults, copy and compare.
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace rg_VelmoraMingLingJi_ChangYongJiChengLei {

// The file read/write class: a shared reference to an open file (none by default). Copies share
// it; two objects are equal when they share the same file.
class rg_VelmoraWenJianDouXieLei {
public:
    std::shared_ptr<void> rg_File;

    bool operator==(const rg_VelmoraWenJianDouXieLei& other) const { return rg_File == other.rg_File; }
};

}  // namespace rg_VelmoraMingLingJi_ChangYongJiChengLei

namespace rg_VelmoraJSON_package {

class rg_VelmoraJSONJieDian {
public:
    qint32 rg_Member1 = 0;
    QString rg_Member2;
    QString rg_Member3;
    QList<std::shared_ptr<rg_VelmoraJSONJieDian>> rg_Member4;  // the object array
    qint32 rg_Member5 = 0;
    qint64 rg_Member6 = 0;

    // The object array compares by identity, so two distinct nodes are never equal.
    bool operator==(const rg_VelmoraJSONJieDian& other) const
    {
        return rg_Member1 == other.rg_Member1 && rg_Member2 == other.rg_Member2 && rg_Member3 == other.rg_Member3 &&
               &rg_Member4 == &other.rg_Member4 && rg_Member5 == other.rg_Member5 && rg_Member6 == other.rg_Member6;
    }
};

class rg_VelmoraJSONLei {
public:
    QString rg_Member1;
    rg_VelmoraJSONJieDian rg_Member2;
    rg_VelmoraMingLingJi_ChangYongJiChengLei::rg_VelmoraWenJianDouXieLei rg_Member3;
    qint64 rg_Member4 = 0;
    qint32 rg_Member5 = 0;
    QByteArray rg_Member6;
    qint32 rg_Member7 = 10240;
    qint32 rg_Member8 = 0;
    QByteArray rg_Member9;
    qint64 rg_Member10 = 0;
    QString rg_Member11;
    qint32 rg_Member12 = 0;

    // The held node compares as the node does (by identity), so two distinct documents are never
    // equal.
    bool operator==(const rg_VelmoraJSONLei& other) const
    {
        return rg_Member1 == other.rg_Member1 && rg_Member2 == other.rg_Member2 && rg_Member4 == other.rg_Member4 &&
               rg_Member5 == other.rg_Member5 && rg_Member6 == other.rg_Member6 && rg_Member7 == other.rg_Member7 &&
               rg_Member8 == other.rg_Member8 && rg_Member9 == other.rg_Member9 && rg_Member10 == other.rg_Member10 &&
               rg_Member11 == other.rg_Member11 && rg_Member12 == other.rg_Member12;
    }
};

}  // namespace rg_VelmoraJSON_package
