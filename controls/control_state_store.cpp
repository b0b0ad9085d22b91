/*
 * Builds the text keys that identify controls and menu items in one shared settings store, and
 * remembers each generated key so that it stays the same when the naming text later changes.
 * Controls are cached by address together with a way to tell whether they still live, and both
 * kinds of control go through the same lookup. Menu items are cached by command id instead. The
 * save helper and the free functions at the end work on the shared instance.
 */
#include "controls/control_state_store.h"

#include "platform/message_box.h"
#include "platform/paths.h"
#include "util/number_format.h"

#include <QObject>

namespace rg_Velmora_MingLingJi {

rg_VelmoraMFCZuJianPeiZhiLei rg_SharedControlStateStore;

bool saveSettingsOrTell(QObject* owner)
{
    // The path test comes first, so no save is attempted without a path, and that case counts as
    // success. False is returned only after the warning has been shown.
    rg_VelmoraMFCZuJianPeiZhiLei& store = rg_SharedControlStateStore;
    // A store never loaded has no file of its own to keep.
    if (store.filePath().isEmpty() || store.rg_SaveToFile())
        return true;
    plat::messageBox(owner, QStringLiteral("保存设置失败：") + plat::displayPath(store.filePath()),
                     QStringLiteral("信息:"), plat::MbOk | plat::MbIconWarning);
    return false;
}

QString rg_VelmoraMFCZuJianPeiZhiLei::scaleText(double factor) { return numberText(factor); }

bool rg_VelmoraMFCZuJianPeiZhiLei::isAlive(const CachedKey& entry)
{
    if (!entry.object.isNull())
        return true;
    // Entries made by keyForReceiver set no object, so their token decides. An expired token locks
    // to null and counts as dead.
    const std::shared_ptr<plat::ReceiverToken> token = entry.token.lock();
    return token && token->alive();
}

void rg_VelmoraMFCZuJianPeiZhiLei::dropDeadEntries()
{
    for (auto it = m_controlKeys.begin(); it != m_controlKeys.end();) {
        if (isAlive(it->second))
            ++it;
        else
            it = m_controlKeys.erase(it);
    }
}

qsizetype rg_VelmoraMFCZuJianPeiZhiLei::cachedKeyCount()
{
    dropDeadEntries();
    // Menu item keys carry no liveness check, so they are counted as they stand.
    return qsizetype(m_controlKeys.size() + m_menuItemKeys.size());
}

QString rg_VelmoraMFCZuJianPeiZhiLei::cachedKeyOf(const void* control)
{
    dropDeadEntries();
    const auto it = m_controlKeys.find(reinterpret_cast<std::intptr_t>(control));
    return it == m_controlKeys.end() ? QString() : it->second.key;
}

QString rg_VelmoraMFCZuJianPeiZhiLei::cachedOrBuilt(CachedKey entry, std::intptr_t address, const QString& prefix,
                                                    const QString& name, const std::function<QString()>& namingText)
{
    // An explicit name bypasses the cache, neither reading nor changing it.
    if (!name.isEmpty())
        return prefix + name;
    // Must run before the lookup: a new control can get the address of a destroyed one and would
    // otherwise inherit its key.
    dropDeadEntries();
    const auto it = m_controlKeys.find(address);
    // A hit ignores the current prefix and naming text. If "btn_" and "OK" gave "btn_OK", a later
    // call with "Yes" still returns "btn_OK".
    if (it != m_controlKeys.end() && !it->second.key.isEmpty())
        return it->second.key;
    entry.key = prefix + namingText();
    m_controlKeys[address] = entry;
    return entry.key;
}

QString rg_VelmoraMFCZuJianPeiZhiLei::keyForObject(const QObject& control, const QString& prefix, const QString& name,
                                                   const std::function<QString()>& namingText)
{
    CachedKey entry;
    entry.object = &control;
    return cachedOrBuilt(std::move(entry), reinterpret_cast<std::intptr_t>(&control), prefix, name, namingText);
}

QString rg_VelmoraMFCZuJianPeiZhiLei::keyForReceiver(const plat::EventReceiver& control, const QString& prefix,
                                                     const QString& name, const std::function<QString()>& namingText)
{
    CachedKey entry;
    entry.token = control.eventToken();
    return cachedOrBuilt(std::move(entry), reinterpret_cast<std::intptr_t>(&control), prefix, name, namingText);
}

QString rg_VelmoraMFCZuJianPeiZhiLei::keyForMenuItem(qint32 commandId, bool exists, const QString& prefix,
                                                     const QString& name, const std::function<QString()>& namingText)
{
    if (!name.isEmpty())
        return prefix + name;
    // Items sharing a command id also share the first key stored for it.
    const auto it = m_menuItemKeys.find(commandId);
    if (it != m_menuItemKeys.end() && !it->second.isEmpty())
        return it->second;
    const QString key = prefix + namingText();
    // Without the item there is nothing the key belongs to: an item added later gets its own.
    if (exists)
        m_menuItemKeys[commandId] = key;
    return key;
}

qint32 rg_FindConfigEntries(QStringList& keys, const QString& keyContains, const QString& keyExcludes,
                            const QString& sectionEquals, const QString& sectionContains,
                            const QString& sectionExcludes)
{
    return rg_SharedControlStateStore.findEntries(keys, keyContains, keyExcludes, sectionEquals, sectionContains,
                                                  sectionExcludes);
}

qint32 rg_DeleteConfigEntry(const QString& section, const QString& key)
{
    return rg_SharedControlStateStore.deleteEntry(section, key);
}

}  // namespace rg_Velmora_MingLingJi
