#include "base/ui/Links.h"

#include <QDesktopServices>
#include <QUrl>

#include "base/Dialogs.h"

namespace tavernix::ui {

bool OpenLink(const QUrl& url) {
    if (QDesktopServices::openUrl(url)) return true;
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    ShowDialog("Não foi possível abrir " + where.toStdString() +
                   "\r\n\r\nO sistema não tem um navegador de Internet para o abrir. Instale ou escolha um "
                   "navegador e volte a tentar, ou escreva este endereço no navegador.",
               DialogKind::Warning, Ok, std::string("Abrir endereço"));
    return false;
}

} // namespace tavernix::ui
