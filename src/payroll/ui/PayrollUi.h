#pragma once
// Small conversions the processing windows share: dates between the engine and Qt, and
// amounts typed in a line edit, always through the one money text module.

#include <QDate>
#include <QLineEdit>
#include <QString>
#include <optional>

#include "base/Date.h"
#include "base/Identity.h"
#include "base/MoneyText.h"
#include "base/Notice.h"
#include "store/DataModule.h"
#include "store/PaySettings.h"

namespace tavernix::payroll::ui {

inline QDate ToQDate(const Date& d) {
    return d.isNull() ? QDate() : QDate(d.year(), d.month(), d.day());
}
inline Date FromQDate(const QDate& d) {
    return d.isValid() ? Date(d.year(), d.month(), d.day()) : Date{};
}
inline QString Amount(double v, int decimals = 2) {
    return QString::fromStdString(FormatAmount(v, decimals));
}
// The amount typed in the field; 0 for an empty field, nullopt for text that is no amount.
inline std::optional<double> TypedAmount(const QLineEdit* edit) {
    const std::string text = edit->text().trimmed().toStdString();
    if (text.empty()) return 0.0;
    return ParseAmount(text);
}

// The pay settings the data holds, telling what the settings file had lost; a UserError
// when they cannot be trusted ends the caller's action before anything is computed.
inline MainSettings PaySettingsShowing(ProgramIdentity& id, store::DataModule& dm) {
    Notices notices;
    MainSettings settings = store::LoadPaySettings(dm.dbComum(), id.settings(), &notices);
    ShowNotices(notices);
    return settings;
}

} // namespace tavernix::payroll::ui
