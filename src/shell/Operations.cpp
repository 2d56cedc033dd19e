#include "shell/Operations.h"

#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/UserError.h"
#include "store/CompanySession.h"
#include "store/PaySettings.h"
#include "store/PayrollStore.h"

namespace tavernix::shell {

namespace {

// The session and the company's pay settings; a company in the list without its pay row is
// as missing as one not in the list.
store::CompanyPay companyPay(store::CompanySession& session) {
    auto f = store::LoadCompanyPay(session.common(), session.code());
    if (!f) throw UserError("A firma " + session.code() + " não existe.");
    return *f;
}

void checkSomeoneToProcess(store::CompanySession& session, int from, int to) {
    if (payroll::CountEmployeesToProcess(session.company(), from, to) == 0)
        throw UserError("Não há funcionários activos entre o nº " + std::to_string(from) + " e o nº " +
                        std::to_string(to) + ". Nada foi processado.");
}

} // namespace

RunOutcome ProcessRun(ProgramIdentity& id, const NormalRunRequest& r, const payroll::ProgressFn& progress) {
    store::CompanySession session(id.UserDataPath(), id.SystemFolder, r.company);
    companyPay(session);
    checkSomeoneToProcess(session, r.from, r.to);
    // Day counts not typed are the company's as the run finds them once it holds the lock.
    const payroll::NormalRequest req{r.date, r.from, r.to, r.salaryDays, r.mealDays};
    RunOutcome out;
    out.notices = session.TakeNotices();
    const MainSettings settings = store::LoadPaySettings(session.common(), id.settings(), &out.notices);
    out.result = payroll::ProcessNormal(payroll::Databases{session.common(), session.company(), session.code()},
                                        settings, req, progress, r.trace);
    return out;
}

RunOutcome ProcessSpecialRun(ProgramIdentity& id, const SpecialRunRequest& r, const payroll::ProgressFn& progress) {
    store::CompanySession session(id.UserDataPath(), id.SystemFolder, r.company);
    companyPay(session);
    checkSomeoneToProcess(session, r.from, r.to);
    const payroll::SpecialRequest req{r.date, r.from, r.to, r.item, r.quantity, r.months};
    RunOutcome out;
    out.notices = session.TakeNotices();
    const MainSettings settings = store::LoadPaySettings(session.common(), id.settings(), &out.notices);
    out.result = payroll::ProcessSpecial(payroll::Databases{session.common(), session.company(), session.code()},
                                         settings, req, progress, r.trace);
    return out;
}

statutory::StatutoryContext DeclarationContext(const ProgramIdentity& id) {
    statutory::StatutoryContext s;
    s.userData = id.UserDataPath();
    s.systemFolder = id.SystemFolder;
    s.versionText = id.VersionText;
    return s;
}

statutory::ExportOutcome WriteSocialSecurityDeclaration(const ProgramIdentity& id,
                                                        const statutory::SocialSecurityOptions& o) {
    return statutory::ExportSocialSecurity(DeclarationContext(id), o);
}
statutory::ExportOutcome WriteDmr(const ProgramIdentity& id, const statutory::DmrOptions& o) {
    return statutory::ExportDmr(DeclarationContext(id), o);
}
statutory::ExportOutcome WriteAnnualDeclaration(const ProgramIdentity& id, const statutory::AnnualOptions& o) {
    return statutory::ExportAnnualDeclaration(DeclarationContext(id), o);
}
statutory::ExportOutcome WriteStaffTables(const ProgramIdentity& id, const statutory::StaffTablesOptions& o) {
    return statutory::ExportStaffTables(DeclarationContext(id), o);
}
statutory::ExportOutcome WriteInsuranceFile(const ProgramIdentity& id, const statutory::InsuranceOptions& o) {
    return statutory::ExportInsurance(DeclarationContext(id), o);
}

} // namespace tavernix::shell
