#pragma once
// The eight typed ordered tables of the command-set library. Each is an ordered map iterated in
// ascending key order: integers by signed value, texts by UTF-16 code units (a prefix first).
// A new entry takes the value type's default (0, false, empty text).
#include <QString>

#include <cstdint>
#include <map>

namespace rg_VelmoraMingLingJi_ChangYongJiChengLei {

template <typename K, typename V> class OrderedTable {
public:
    using Map = std::map<K, V>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    // 1 when the key is present, else 0.
    int rg_ContainsKey(const K& key) const { return m_map.find(key) != m_map.end() ? 1 : 0; }
    // The value slot of the key; an absent key is inserted with the default value first.
    V& rg_FindOrInsert(const K& key) { return m_map.try_emplace(key).first->second; }
    // Number of entries removed (0 or 1).
    int rg_EraseKey(const K& key) { return int(m_map.erase(key)); }
    void rg_ClearEntries() { m_map.clear(); }

    qsizetype size() const { return qsizetype(m_map.size()); }
    bool isEmpty() const { return m_map.empty(); }
    // The value of a present key, or the default without inserting.
    V value(const K& key) const
    {
        auto it = m_map.find(key);
        return it == m_map.end() ? V{} : it->second;
    }

    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }

private:
    Map m_map;
};

using rg_BianZhengShuDaoBianZhengShuHaXiBiao = OrderedTable<std::intptr_t, std::intptr_t>;
using rg_BianZhengShuDaoWenBenXingHaXiBiao = OrderedTable<std::intptr_t, QString>;
using rg_ZhengShuDaoLuoJiXingHaXiBiao = OrderedTable<qint32, bool>;
using rg_ZhengShuDaoBianZhengShuHaXiBiao = OrderedTable<qint32, std::intptr_t>;
using rg_ChangZhengShuDaoZhengShuHaXiBiao = OrderedTable<qint64, qint32>;
using rg_ChangZhengShuDaoWenBenHaXiBiao = OrderedTable<qint64, QString>;
using rg_ZhengShuDaoChangZhengShuHaXiBiao = OrderedTable<qint32, qint64>;
using rg_WenBenDaoLuoJiXingHaXiBiao = OrderedTable<QString, bool>;

}  // namespace rg_VelmoraMingLingJi_ChangYongJiChengLei
