#pragma once
// A small company and month, shared by the golden-file tests of the writers.

#include "statutory/DarcFile.h"
#include "statutory/DmrFile.h"
#include "statutory/InsuranceFile.h"
#include "statutory/SocialSecurityFile.h"
#include "statutory/StaffTables.h"

namespace tavernix::test {

inline statutory::RemunerationGroup Group(std::string numCont2, double totRem, double totCon, double taxa) {
    statutory::RemunerationGroup g;
    g.numCont1 = "20012345670";
    g.numCont2 = std::move(numCont2);
    g.crss = 1;
    g.regi = 1;
    g.razSoc = "TABERNA DO LARGO, LDA.      ";
    g.datRem = "202306";
    g.totRem = totRem;
    g.sinRem = "0";
    g.totCon = totCon;
    g.sinCon = "0";
    g.taxa = taxa;
    return g;
}

inline statutory::RemunerationLine Line(int covid, std::string numCont2, std::string niss, std::string name,
                                        std::string nat, double days, double value, long long profession = 0) {
    statutory::RemunerationLine l;
    l.covid = covid;
    l.crss = 1;
    l.regi = 1;
    l.numCont2 = std::move(numCont2);
    l.numBen = std::move(niss);
    l.nomBen = std::move(name);
    l.datNasc = "19850214";
    l.mRefRem = "202306";
    l.diasTrb = days;
    l.sinDia = "0";
    l.natRem = std::move(nat);
    l.valRem = value;
    l.sinRem = "0";
    l.profissao = profession;
    return l;
}

inline std::vector<statutory::RemunerationLine> MonthLines() {
    std::vector<statutory::RemunerationLine> lines{
        Line(1, "0", "12345678910", "ANA MARIA SOUSA", " P", 30, 1500.0, 51311),
        Line(1, "0", "12345678910", "ANA MARIA SOUSA", " R", 0, 10.5, 51311),
        Line(1, "0", "11234567892", "JOSE CARLOS PIRES", " P", 22.5, 1234.5, 91120),
        Line(1, "0", "11234567892", "JOSE CARLOS PIRES", " B", 0, 0.004, 91120),  // rounds to 0.00: left out
        Line(1, "0", "11234567892", "JOSE CARLOS PIRES", " P", 0, -50.0, 91120),  // negative: left out
        Line(2, "0", "13071480279", "RUI MANUEL COSTA", " P", 30, 800.0, 51311),  // class 2 only
        Line(1, "12", "10158266749", "MARIA JOÃO ALVES", " P", 30, 760.0, 51311), // second establishment
    };
    const int employees[] = {1, 1, 2, 2, 2, 3, 4};
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].employee = employees[i];
    return lines;
}

inline statutory::SocialSecurityInput SocialSecurityMonth() {
    statutory::SocialSecurityInput in;
    in.companyNif = "501964843";
    in.lines = MonthLines();
    in.groups[0] = {Group("0", 2745.0, 953.89, 34.75), Group("12", 760.0, 264.10, 34.75)};
    in.groups[1] = {Group("0", 800.0, 186.00, 23.25)};
    in.groups[2] = {Group("0", 0.0, 0.0, 11.0)};
    in.classes = {true, true, true};
    return in;
}

inline statutory::InsuranceInput InsuranceMonth() {
    statutory::InsuranceInput in;
    in.companyNif = "501964843";
    in.policy = "12 345";
    in.insurerCode = 7;
    in.periodEnd = Date(2023, 6, 30);
    in.groups = {Group("0", 3545.0, 0, 0), Group("12", 760.0, 0, 0)};
    in.lines = MonthLines();
    return in;
}

inline statutory::DmrRow DmrPerson(int n, std::string name, std::string nif) {
    statutory::DmrRow r;
    r.employee = n;
    r.name = std::move(name);
    r.nif = std::move(nif);
    r.tipoRend = "A  ";
    r.contributionEntity = "505305500";
    return r;
}

inline statutory::DmrInput DmrMonth() {
    statutory::DmrInput in;
    in.declarationDate = Date(2023, 7, 10);
    in.companyNif = "501964843";
    in.year = 2023;
    in.month = 6;
    in.taxOffice = "1234";
    in.nifToc = "124885446";
    in.nifRep = "204716624";
    in.region = "RM";
    auto a = DmrPerson(1, "Ana Maria Sousa", "124885446");
    a.vencimento = 1500;
    a.alimentacaoSuj = 10.5;
    a.alimentacaoIse = 150.0;
    a.irs = 150.0;
    a.segSocial = 166.16;
    a.sindicato = 15.0;
    auto b = DmrPerson(2, "José Carlos Pires", "507842545");
    b.outrosAboRegSuj = 200.0; // only income: other regular allowances
    b.segSocial = 22.0;
    b.location = "RA"; // a worker of the Azores zone in a Madeira company
    auto c = DmrPerson(3, "Rui Manuel Costa", "204716624");
    c.irs = 5.0; // no subject income: the IRS goes on the first line there is
    c.ajudaCustoIse = 40.0;
    c.outrosAboRegIse = 12.34;
    c.location = "E "; // working abroad
    // A young worker in a month with both subsidies: 300.00 of the month is exempt; each
    // subsidy carries its own withholding and its share of the contributions.
    auto d = DmrPerson(4, "Inês Carvalho", "507842545");
    d.vencimento = 200.0;
    d.subsidioFerias = 800.0;
    d.subsidioNatal = 900.0;
    d.irsJovem = 300.0;
    d.irs = 40.0;
    d.irsFerias = 10.0;
    d.irsNatal = 12.0;
    d.segSocial = 209.0;
    d.segSocialFerias = 88.0;
    d.segSocialNatal = 99.0;
    d.contributionEntity = "500792968"; // a worker of the public servants' scheme
    in.rows = {a, b, c, d};
    return in;
}

inline statutory::DarcRow DarcLine(int n, std::string nif, int type, std::string code, int alte, double vsuj,
                                   double vret) {
    statutory::DarcRow r;
    r.employee = n;
    r.nif = std::move(nif);
    r.cRend = type;
    r.tipoRend = std::move(code);
    r.alte = alte;
    r.vsuj = vsuj;
    r.vret = vret;
    return r;
}

inline statutory::DarcInput DarcYear() {
    statutory::DarcInput in;
    in.declarationDate = Date(2024, 1, 15);
    in.companyNif = "501964843";
    in.year = 2023;
    in.taxOffice = "1234";
    in.nifRep = "204716624";
    in.nifToc = "124885446";
    in.cae = "56101";
    in.filesDmr = false; // an employer that declares dependent work here
    auto a = DarcLine(1, "124885446", 1, "A", 0, 21000.0, 2100.55);
    a.descontos = 2310.0;
    a.sindicato = 180.0;
    a.taxaRet2011 = 12.5;
    auto s = DarcLine(1, "124885446", 5, "F", 0, 300.0, 0);
    s.taxasLiber = 10.0;
    s.compensaIrs = 2.5;
    s.location = "RA";
    auto gone = DarcLine(2, "507842545", 1, "A", 3, 5000.0, 400.0); // suppressed: in no record
    gone.descontos = 550.0;
    auto r = DarcLine(3, "204716624", 7, "H", 0, 1000.0, 250.0);
    in.rows = {a, s, gone, r};
    return in;
}

inline statutory::QpWorker Worker(int n, int esta, std::string irct, std::string name, char sex) {
    statutory::QpWorker w;
    w.employee = n;
    w.establishment = esta;
    w.irct = std::move(irct);
    w.name = std::move(name);
    w.sexo = std::string(1, sex);
    w.niss = "12345678910";
    w.nasc = Date(1985, 2, 14);
    w.coni = Date(2015, 9, 1);
    w.ultp = Date(2020, 1, 1);
    w.contract = "2";
    w.hors = 40;
    w.habiCode = "12";
    w.situCode = "3";
    w.profCode = "512001";
    w.cateCode = "00210";
    w.qualificationLevel = "4";
    w.pensionRegime = "1";
    w.vBase = 1500;
    w.hNorm = 168;
    return w;
}

inline statutory::QpInput StaffTablesYear() {
    statutory::QpInput in;
    in.year = 2023;
    auto& f = in.company;
    f.name = "Taberna & Adega <Largo> Conceição, Lda.";
    f.npes = 4;
    f.prin = "56101 Restaurantes";
    f.juri = "31 - Sociedade por quotas";
    f.nfiscal = "501964843";
    f.contacto = "Ana Sousa";
    f.telf = "212345678901"; // longer than nine: cut in record 10, whole in record 00
    f.email = "geral@taberna.pt";
    f.mora = "Largo do Chafariz, 3";
    f.loca = "Sintra";
    f.codp = "2710-123 Sintra";
    f.codDisConFre = "111111";
    f.anoc = 1998;
    f.capi = 5000;
    f.capiN = 100;
    f.vend = 250000.5;
    statutory::QpEstablishment sede;
    sede.code = 1;
    sede.nome = "Sede";
    sede.codp = "2710-123 Sintra";
    sede.npes = 3;
    sede.prin = "56101";
    sede.ncontrib = "20012345678";
    statutory::QpEstablishment loja = sede;
    loja.code = 2;
    loja.nome = "Quiosque da Praia";
    loja.npes = 1;
    in.establishments = {{1, sede}, {2, loja}};

    auto a = Worker(1, 1, "123", "Ana Maria Sousa", 'F');
    a.hFalt = 8; // situation 1
    a.vMeal = 132.0;
    a.vRegu = 40.0;
    a.situCode = "1";
    auto b = Worker(2, 1, "123", "José Carlos Pires", 'M');
    b.ultp = Date(2010, 5, 1); // promoted before admission: no promotion date
    b.vExtr = 120.75;
    b.hExtr = 10;
    b.vIrre = 50;
    b.nationality = "br";                            // stored as typed
    auto c = Worker(3, 2, "123", "Rui O'Neil", 'M'); // same agreement, next establishment: no record 30
    c.ultp = c.coni;
    c.cateCode = "00310";
    c.niss = "11234567892";
    c.vBase = 0;
    c.hNorm = 0;
    c.vDiut = 0.5; // situation 3
    auto d = Worker(4, 2, "77", "Maria João Alves", 'F');
    d.vBase = 0;
    d.hNorm = 0; // situation 2
    d.hors = 37.5;
    in.workers = {a, b, c, d};
    return in;
}

} // namespace tavernix::test
