#include "shell/SignIn.h"

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Identity.h"

namespace tavernix::shell {

SignInAttempt AttemptSignIn(ShellData& data, ProgramIdentity& id, const std::string& typedName,
                            const std::string& typedKey, const Date& workDate) {
    const std::string name = Trim(typedName).empty() ? std::string("Normal") : Trim(typedName);
    const SignInCheckResult r = data.signInCheck(name, ToUpperPt(typedKey));
    if (r.status == SignInStatus::UnknownUser) {
        ShowDialog("Esse Utilizador não existe.\r\n\r\nEscreva o nome de um utilizador da tabela de utilizadores, ou "
                   "deixe o nome vazio para entrar como utilizador Normal.",
                   DialogKind::Error, Ok, " Inicio de Sessão");
        return {false, SignInFocus::UserName};
    }
    if (r.status == SignInStatus::WrongKey) {
        ShowDialog("A Chave de Acesso está errada.", DialogKind::Error, Ok, " Inicio de Sessão");
        return {false, SignInFocus::Key};
    }
    id.SignedUserName = r.user.name;
    id.SignedUserRecNo = r.user.recNo;
    id.Workstation = 1;
    id.SignedUserIsSupervisor = r.user.supervisor;
    if (workDate.isValid()) id.WorkDate = workDate;
    return {true, SignInFocus::None, r.user.supervisor && r.keyEmpty};
}

std::string SignInHint() {
    return "Deixe o nome vazio e carregue em Continuar para entrar como utilizador Normal. O supervisor entra "
           "com o nome SUPERVISOR e a sua chave de acesso. A data de trabalho escreve-se ddmmaaaa, dd-mm-aaaa ou "
           "dd/mm/aaaa.";
}

std::string UserStatusText(const ProgramIdentity& id) {
    return "U:" + std::to_string(id.SignedUserRecNo) + " P:" + std::to_string(id.Workstation) +
           (id.SignedUserIsSupervisor ? " *" : "");
}

std::string UserStatusHint(const ProgramIdentity& id) {
    return "Utilizador = " + id.SignedUserName + "\r" + "Posto # " + std::to_string(id.Workstation) + " = " +
           id.ComputerName;
}

bool InsertUserChecked(ShellData& data, const std::string& typedName, const std::string& key, bool supervisor) {
    const std::string name = Trim(typedName);
    if (name.empty()) {
        BeepWarning();
        return false;
    }
    if (data.userNameExists(name)) {
        ShowDialog("Já existe um utilizador com o nome " + ToUpperPt(name), DialogKind::Warning, Ok,
                   " Erro de introdução");
        return false;
    }
    return data.insertUser(name, ToUpperPt(key), supervisor);
}

bool ConfirmDeleteItem(const std::string& item, const std::string& description) {
    // Error beep and "no" as the default answer, as the table pages' confirmation has.
    return ShowDialog("Deseja apagar este registo ?\r\n\r\n" + item + "\r\n" + description, DialogKind::Error, Yes | No,
                      " Apagar", No) == Yes;
}

std::string ProtectedUserText() {
    return "Os utilizadores SUPERVISOR e NORMAL não\r\npodem ser apagados.\r\n\r\nNo entanto, pode alterar a chave de "
           "acesso\r\npara esses utilizadores. ";
}

bool DeleteUserConfirmed(ShellData& data, const UserRecord& user) {
    if (user.locked) {
        ShowDialog(ProtectedUserText(), DialogKind::Warning, Ok, " Registo protegido");
        return false;
    }
    if (!ConfirmDeleteItem("Utilizador:", user.name)) return false;
    if (!data.deleteUser(user.id)) return false;
    BeepWarning();
    return true;
}

} // namespace tavernix::shell
