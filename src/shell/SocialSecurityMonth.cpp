#include "shell/SocialSecurityMonth.h"

#include <cstdlib>

#include "base/Identity.h"
#include "base/MoneyText.h"

namespace tavernix::shell {

using namespace statutory;
using kainjow::mustache::data;

reports::Dataset DeclarationDataset(const MonthDeclaration& d, bool exceptionsOnly) {
    reports::Dataset out;
    if (exceptionsOnly) {
        out.name = "ExcecoesSegSocial";
        out.columns = {"Funcionário",       "NISS",  "Nome", "Comunicação", "Natureza",
                       "Mês de referência", "Valor", "Dias", "Horas"};
        for (const auto& l : ExceptionLines(d))
            out.rows.push_back({double(l.employee), l.niss, l.name, std::string("Remuneração"), l.nature,
                                RefMonthText(l.refMonth), l.amount, 0.0, 0.0});
        for (const auto& a : d.absences)
            out.rows.push_back({double(a.employee), a.niss, a.name, "Ausência: " + a.description, std::string(),
                                MonthText(d.year, d.month), 0.0, a.hours ? 0.0 : a.quantity,
                                a.hours ? a.quantity : 0.0});
        return out;
    }
    out.name = "DeclaracaoSegSocial";
    out.columns = {"Funcionário",
                   "NISS",
                   "Nome",
                   "Natureza",
                   "Mês de referência",
                   "Dias",
                   "Valor",
                   "Classe",
                   "Taxa trabalhador",
                   "Taxa entidade",
                   "Contribuição trabalhador",
                   "Contribuição entidade"};
    for (const auto& l : d.lines)
        out.rows.push_back({double(l.employee), l.niss, l.name, l.nature, RefMonthText(l.refMonth), l.days, l.amount,
                            double(l.contributionClass), l.workerRate, l.employerRate, l.workerContribution,
                            l.employerContribution});
    return out;
}

data DeclarationMapData(const MonthDeclaration& d, const std::vector<Communication>& communications,
                        bool exceptionsOnly) {
    data ctx;
    ctx.set("Titulo", exceptionsOnly ? "EXCEÇÕES A COMUNICAR À SEGURANÇA SOCIAL" : "DECLARAÇÃO À SEGURANÇA SOCIAL");
    ctx.set("Firma", d.companyCode + " - " + d.companyName);
    ctx.set("NIF", d.companyNif);
    ctx.set("NISS", d.employerNiss);
    ctx.set("Mes", MonthText(d.year, d.month));
    ctx.set("Modelo", ModelText(d.model));
    ctx.set("Trabalhadores", WorkersText(d.model));
    ctx.set("Confirmar", d.confirmBy.toDisplay());
    ctx.set("Comunicar", d.communicateBy.toDisplay());
    ctx.set("PagarDe", d.paymentFrom.toDisplay());
    ctx.set("PagarAte", d.paymentTo.toDisplay());
    data lines{data::type::list};
    for (const auto& l : exceptionsOnly ? ExceptionLines(d) : d.lines) {
        data r;
        r.set("Func", std::to_string(l.employee));
        r.set("NISS", l.niss);
        r.set("Nome", l.name);
        r.set("Nat", l.nature);
        r.set("Ref", RefMonthText(l.refMonth));
        r.set("Dias", FormatQuantity(l.days));
        r.set("Valor", FormatAmount(l.amount));
        r.set("Taxa", FormatAmount(l.rate()));
        r.set("ContFunc", FormatAmount(l.workerContribution));
        r.set("ContEnt", FormatAmount(l.employerContribution));
        lines.push_back(r);
    }
    ctx.set("Linhas", lines);
    if (!exceptionsOnly) {
        data totals{data::type::list};
        for (const auto& t : d.totals) {
            data r;
            r.set("Taxa", FormatAmount(t.workerRate + t.employerRate));
            r.set("TaxaFunc", FormatAmount(t.workerRate));
            r.set("TaxaEnt", FormatAmount(t.employerRate));
            r.set("Valor", FormatAmount(t.amount));
            r.set("ContFunc", FormatAmount(t.workerContribution));
            r.set("ContEnt", FormatAmount(t.employerContribution));
            totals.push_back(r);
        }
        ctx.set("Totais", totals);
        ctx.set("TotalValor", FormatAmount(d.totalAmount));
        ctx.set("TotalFunc", FormatAmount(d.totalWorker));
        ctx.set("TotalEnt", FormatAmount(d.totalEmployer));
    }
    data absences{data::type::list};
    for (const auto& a : d.absences) {
        data r;
        r.set("Func", std::to_string(a.employee));
        r.set("NISS", a.niss);
        r.set("Nome", a.name);
        r.set("Ausencia", a.description);
        r.set("Quantidade", FormatQuantity(a.quantity) + (a.hours ? " horas" : " dias"));
        absences.push_back(r);
    }
    ctx.set("Ausencias", absences);
    ctx.set("TemAusencias", d.absences.empty() ? data(false) : data(true));
    data comms{data::type::list};
    for (const auto& c : communications) {
        data r;
        r.set("Func", std::to_string(c.employee));
        r.set("NISS", c.niss);
        r.set("Nome", c.name);
        r.set("Tipo", CommunicationKindText(c.kind));
        r.set("Data", c.factDate.toDisplay());
        r.set("Valor", c.kind == 'C' ? std::string() : FormatAmount(c.value));
        r.set("Anterior", PreviousPayText(c));
        r.set("Prazo", c.deadline.toDisplay());
        r.set("Estado", c.communicated ? "Comunicado em " + c.communicatedAt + " por " + c.communicatedBy
                                       : std::string("Por comunicar"));
        comms.push_back(r);
    }
    ctx.set("Comunicacoes", comms);
    ctx.set("TemComunicacoes", communications.empty() ? data(false) : data(true));
    return ctx;
}

std::string PreviousPayText(const Communication& c) {
    if (!c.previous) return std::string();
    return FormatAmount(*c.previous) + (c.previousSource.empty() ? std::string() : " (" + c.previousSource + ")");
}

std::string CommunicatingUser(const ProgramIdentity& id) {
    if (!id.SignedUserName.empty()) return id.SignedUserName;
    for (const char* var : {"USERNAME", "USER", "LOGNAME"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return std::string();
}

} // namespace tavernix::shell
