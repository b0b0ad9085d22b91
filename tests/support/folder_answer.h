#pragma once
// Answers every folder-browse window through the replaceable modal function: with a folder typed
// into its path edit and "确定", or with "取消" when the folder is empty. Records what was asked.
#include "platform/modal.h"
#include "tree/folder_browse.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <functional>

namespace testsupport {

class FolderAnswer {
public:
    explicit FolderAnswer(const QString& folder)
    {
        m_previous = plat::setModalHandler([this, folder](const plat::ModalRequest& r) {
            auto* browse =
                dynamic_cast<rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei*>(r.subject);
            if (!browse)
                return 0;
            ++asked;
            prompt = browse->promptLabel()->text();
            promptFontSize = browse->rg_PromptFontSize;
            if (action)
                action(*browse);
            if (folder.isEmpty()) {
                browse->rg_OnButtonClick(&browse->rg_CancelButton);
            } else {
                browse->pathEdit()->setText(folder);
                browse->rg_OnButtonClick(&browse->rg_OkButton);
            }
            return 0;
        });
    }
    ~FolderAnswer() { plat::setModalHandler(std::move(m_previous)); }
    FolderAnswer(const FolderAnswer&) = delete;
    FolderAnswer& operator=(const FolderAnswer&) = delete;

    int asked = 0;
    QString prompt;
    int promptFontSize = 0;
    // Runs while the window waits, before the answer.
    std::function<void(rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei&)> action;

private:
    plat::ModalHandler m_previous;
};

}  // namespace testsupport
