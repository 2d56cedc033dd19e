#pragma once
// The staff tables of the single annual report (October): the XML document of schema 3.2.13 with
// annex 1.3.13, and its fixed-width text twin (records 00, 10, 20, 30, 40).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Version.h"

namespace tavernix::statutory {

struct QpCompany { // firm
    std::string name, prin, juri, nfiscal, contacto, telf, email, mora, loca, codp, codDisConFre;
    double npes = 0;
    int anoc = 0;
    double capi = 0, capiN = 0, capiE = 0, capiP = 0, vend = 0;
};

struct QpEstablishment { // esta
    int code = 0;
    std::string nome, mora, loca, codp, telf, codDisConFre, ncontrib, prin;
    double npes = 0;
};

struct QpWorker {          // one row of the SQL result with its linked func, cate, situ, prof, habi
    int employee = 0;      // R_FUNC
    int establishment = 0; // R_ESTA
    std::string irct;      // R_IRT as text
    double vBase = 0, vDiut = 0, vRegu = 0, vIrre = 0, vExtr = 0;
    double vMeal = 0; // the meal allowance, which the report asks for on its own
    double hNorm = 0, hExtr = 0, hFalt = 0;
    std::string name, niss, sexo;
    Date nasc, coni, ultp;
    std::string contract;           // func.C_CONT as text; empty when the employee has none
    double hors = 0;                // func.HORS
    std::string habiCode;           // habi.CodigoQP
    std::string situCode;           // situ.CODI as text; empty when there is no linked situ row
    std::string profCode;           // prof.CodigoQP
    std::string cateCode;           // cate.CodigoQP
    std::string qualificationLevel; // cate.NivelQual
    std::string pensionRegime;      // regi.CodigoRU: the retirement regime applied
    std::string nationality = "PT"; // func.NACI: ISO 3166-1 code
};

struct QpInput {
    int year = 0;
    std::string versionText = version::kText;
    QpCompany company;
    std::map<int, QpEstablishment> establishments; // by esta.CODI
    std::vector<QpWorker> workers;                 // in the order of the SQL result
};

// Namespaces of the published single-report schema family 3.2.
inline constexpr const char* kRuNamespace = "http://www.gep.msess.gov.pt/sguri/ru";
inline constexpr const char* kTiposComunsNamespace = "http://www.gep.msess.gov.pt/sguri/tipos_comuns";
inline constexpr const char* kAnexoQpNamespace = "http://www.gep.msess.gov.pt/sguri/ru/anexo_qp";
inline constexpr const char* kQpTitle = "Quadros de Pessoal";
// The schema the document is validated against, under the program's System folder.
inline constexpr const char* kStaffTablesSchema = "Schemas/RU-3.2.13/relatorio-qp-3.2.13.xsd";
// The fixed-width twin is written only when asked for: nobody receives it any more.
inline constexpr const char* kStaffTablesTextNotice =
    "O ficheiro de texto dos Quadros de Pessoal não tem destinatário desde 2010 (substituído pelo Relatório Único); "
    "o documento a entregar é o XML.";

// "QP_" + company + "_" + NIF + "_" + year + ".xml"; the text file adds "_txt".
std::string StaffTablesFileName(const std::string& companyCode, const std::string& companyNif, int year);

// A number as the document shows it: shortest form, point as decimal separator.
std::string NumberText(double v);

// What the single report requires and the data lacks: the company's legal form and economic
// activity code, at least one worker, and each worker's codes, nationality, Social Security
// number and dates, in Portuguese.
std::vector<std::string> StaffTablesMissingData(const QpInput& in);
// The whole XML document (UTF-8, CR LF).
std::string BuildStaffTablesXml(const QpInput& in);
// The situation code of record 40.
char WorkerSituation(const QpWorker& w);
// The text file in UTF-8 (converted to Windows-1252 when written). Names longer than their
// field are cut to it, so that every record keeps its length.
std::string BuildStaffTablesText(const QpInput& in);
// Texts of the workers that hold control characters (a tab, a line break) an older record
// let in: the files write them without, and the clerk is told whose record to correct.
std::vector<std::string> StaffTablesControlCharacterWarnings(const QpInput& in);

} // namespace tavernix::statutory
