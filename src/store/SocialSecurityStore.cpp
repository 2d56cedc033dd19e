#include "store/SocialSecurityStore.h"

#include "store/engine/Engine.h"

#include "store/ColumnReaders.h"
#include "store/Database.h"
#include "store/FileErrors.h"

namespace tavernix::store {

using detail::DateOf;
using detail::Dbl;
using detail::Int;
using detail::Text;

std::map<int, ContributionItem> LoadContributionItems(Database& common) {
    std::map<int, ContributionItem> out;
    GuardFile(common, [&] {
        store::engine::Statement q(common.sql(),
                                   "SELECT CODI, \"DESC\", C_GRUP, C_TIPO, V_FORM, SEGS, C_NATU, DUOD FROM abon");
        while (q.executeStep()) {
            ContributionItem i;
            i.code = Int(q.getColumn(0));
            i.description = Text(q.getColumn(1));
            i.group = Int(q.getColumn(2));
            const std::string t = Text(q.getColumn(3));
            i.type = t.empty() ? 'A' : t[0];
            i.valueForm = Int(q.getColumn(4));
            i.subject = Int(q.getColumn(5)) != 0;
            i.nature = Int(q.getColumn(6));
            i.twelfths = Int(q.getColumn(7)) != 0;
            out.emplace(i.code, std::move(i));
        }
    });
    return out;
}

std::vector<ContributionWorker> LoadContributionWorkers(Database& company) {
    std::vector<ContributionWorker> out;
    GuardFile(company, [&] {
        store::engine::Statement q(
            company.sql(), "SELECT CODI, NOME, NSEGSOC, VENC, CONI, CONF, ACTIVO, C_REGI FROM func ORDER BY CODI");
        while (q.executeStep()) {
            ContributionWorker w;
            w.number = Int(q.getColumn(0));
            w.name = Text(q.getColumn(1));
            w.niss = Text(q.getColumn(2));
            w.salary = Dbl(q.getColumn(3));
            w.admission = DateOf(q.getColumn(4));
            w.termination = DateOf(q.getColumn(5));
            w.active = Text(q.getColumn(6)) != "N";
            w.regime = Int(q.getColumn(7));
            out.push_back(std::move(w));
        }
    });
    return out;
}

EmployerSocialSecurity LoadEmployerSocialSecurity(Database& company) {
    EmployerSocialSecurity e;
    GuardFile(company, [&] {
        store::engine::Statement q(company.sql(), "SELECT NCONTRIB, SCC_DESDE FROM esta ORDER BY CODI LIMIT 1");
        if (q.executeStep()) {
            e.niss = Text(q.getColumn(0));
            const Date d = DateOf(q.getColumn(1));
            if (!d.isNull()) e.modelSince = d;
        }
    });
    return e;
}

std::pair<std::string, std::string> LoadCompanyNameAndNif(Database& common, const std::string& code) {
    std::pair<std::string, std::string> out;
    GuardFile(common, [&] {
        store::engine::Statement q(common.sql(), "SELECT NOME, NFISCAL FROM firm WHERE CODI = ?");
        q.bind(1, code);
        if (q.executeStep()) out = {Text(q.getColumn(0)), Text(q.getColumn(1))};
    });
    return out;
}

void SaveContributoryModelStart(Database& company, std::optional<Date> since) {
    GuardFile(company, [&] {
        store::engine::Statement q(
            company.sql(), "UPDATE esta SET SCC_DESDE = ? WHERE CODI = (SELECT CODI FROM esta ORDER BY CODI LIMIT 1)");
        if (since)
            q.bind(1, since->toIso());
        else
            q.bind(1);
        q.exec();
    });
}

int CountWorkersWithLines(Database& company, const Date& from, const Date& to) {
    int n = 0;
    GuardFile(company, [&] {
        store::engine::Statement q(company.sql(),
                                   "SELECT COUNT(DISTINCT C_FUNC) FROM proc WHERE DATA BETWEEN ? AND ? AND "
                                   "C_TIPO IN ('A', 'B')");
        q.bind(1, from.toIso());
        q.bind(2, to.toIso());
        if (q.executeStep()) n = Int(q.getColumn(0));
    });
    return n;
}

std::optional<Date> LastRunDateBefore(Database& company, const Date& before) {
    std::optional<Date> out;
    GuardFile(company, [&] {
        store::engine::Statement q(company.sql(), "SELECT MAX(DATA) FROM proc WHERE DATA < ?");
        q.bind(1, before.toIso());
        if (q.executeStep() && !q.getColumn(0).isNull()) out = DateOf(q.getColumn(0));
    });
    return out;
}

std::vector<CommunicationRecord> LoadCommunications(Database& company, std::optional<Date> month) {
    std::vector<CommunicationRecord> out;
    GuardFile(company, [&] {
        std::string sql = "SELECT C_FUNC, TIPO, MES, DATA, VALO, ANTE, PRAZO, COMUNICADO, UTIL FROM sscp";
        if (month) sql += " WHERE MES = ?";
        sql += " ORDER BY C_FUNC, MES, TIPO";
        store::engine::Statement q(company.sql(), sql);
        if (month) q.bind(1, month->toIso());
        while (q.executeStep()) {
            CommunicationRecord r;
            r.employee = Int(q.getColumn(0));
            const std::string kind = Text(q.getColumn(1));
            r.kind = kind.empty() ? 'R' : kind[0];
            r.month = DateOf(q.getColumn(2));
            r.factDate = DateOf(q.getColumn(3));
            r.value = Dbl(q.getColumn(4));
            r.previous = Dbl(q.getColumn(5));
            r.deadline = DateOf(q.getColumn(6));
            r.communicatedAt = Text(q.getColumn(7));
            r.communicatedBy = Text(q.getColumn(8));
            out.push_back(std::move(r));
        }
    });
    return out;
}

void SaveCommunication(Database& company, const CommunicationRecord& r) {
    GuardFile(company, [&] {
        store::engine::Statement q(
            company.sql(), "INSERT OR REPLACE INTO sscp (C_FUNC, TIPO, MES, DATA, VALO, ANTE, PRAZO, COMUNICADO, UTIL) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q.bind(1, r.employee);
        q.bind(2, std::string(1, r.kind));
        q.bind(3, r.month.toIso());
        if (r.factDate.isNull())
            q.bind(4);
        else
            q.bind(4, r.factDate.toIso());
        q.bind(5, r.value);
        q.bind(6, r.previous);
        q.bind(7, r.deadline.toIso());
        q.bind(8, r.communicatedAt);
        q.bind(9, r.communicatedBy);
        q.exec();
    });
}

} // namespace tavernix::store
