#pragma once
// Signing in: the user lookup and key check with their two error boxes, and what a
// successful sign-in records in the identity and shows in the status bar.

#include <string>

#include "base/Date.h"
#include "shell/ShellData.h"

namespace tavernix {

class ProgramIdentity;

namespace shell {

enum class SignInFocus { None, UserName, Key };

struct SignInAttempt {
    bool ok = false;
    SignInFocus focus = SignInFocus::None; // field to focus after a failure
    // A supervisor signed in without an access key: the program asks to set one.
    bool supervisorWithoutKey = false;
};

// The text the sign-in page shows under its fields: how to enter.
std::string SignInHint();

// Steps of "&Continuar" that do not touch a widget: an empty name signs in as "Normal";
// the lookup and the key check (upper-case key), the error boxes; on success the identity
// gets the user and the working date.
SignInAttempt AttemptSignIn(ShellData& data, ProgramIdentity& id, const std::string& typedName,
                            const std::string& typedKey, const Date& workDate);

std::string UserStatusText(const ProgramIdentity& id);
std::string UserStatusHint(const ProgramIdentity& id);

// The editor of users: "&Gravar" for a new user. Returns false (after a beep or the box)
// when the name is empty or already taken.
bool InsertUserChecked(ShellData& data, const std::string& name, const std::string& key, bool supervisor);

// The delete confirmation of page 19; true when the user was deleted.
bool DeleteUserConfirmed(ShellData& data, const UserRecord& user);

// The generic delete confirmation ("Código " + code or "Utilizador:", and the description).
bool ConfirmDeleteItem(const std::string& item, const std::string& description);

// The box for the protected users.
std::string ProtectedUserText();

} // namespace shell
} // namespace tavernix
