#pragma once
// Rows of the memory tables that the Social Security declaration and the insurance statement
// are laid out from: one per group (CS94..CS96) and one per employee remuneration line (CS92).

#include <string>
#include <vector>

namespace tavernix::statutory {

struct RemunerationGroup {
    std::string numCont1; // R_NUMCONT1, as delivered (employer NISS)
    std::string numCont2; // R_NUMCONT2 as text (establishment)
    int crss = 0;         // RC_CRSS
    int regi = 0;         // RC_REGI
    std::string razSoc;   // RRAZSOC
    std::string datRem;   // R_DATREM, as delivered (yyyymm)
    double totRem = 0;    // RTOTREM
    std::string sinRem;   // RSINREM
    double totCon = 0;    // RTOTCON
    std::string sinCon;   // RSINCON
    double taxa = 0;      // RTAXA
};

struct RemunerationLine {
    int employee = 0;        // RC_FUNC
    int covid = 1;           // RCovid
    int crss = 0;            // RC_CRSS
    int regi = 0;            // RC_REGI
    std::string numCont2;    // R_NUMCONT2
    std::string numBen;      // RNUMBEN
    std::string nomBen;      // RNOMBEN
    std::string datNasc;     // R_DATNASC
    std::string mRefRem;     // R_MREFREM, as delivered
    double diasTrb = 0;      // RDIASTRB
    std::string sinDia;      // RSINDIA
    std::string natRem;      // RNATREM
    double valRem = 0;       // RVALREM
    std::string sinRem;      // RSINREM
    long long profissao = 0; // Profissao (insurance file only)
};

// "12" -> "0012": right-trimmed, prefixed with zeros, last four characters.
std::string NumberPart2(const std::string& numCont2);

// The fields written as delivered must have the widths of the layout (an employer without its
// Social Security number, or a broken SQL text, must not give a file with shifted columns).
void CheckDelivered(const RemunerationGroup& group);
void CheckDelivered(const RemunerationLine& line);

// What the Social Security (and the insurer) require and the data lacks, for the groups and
// lines that would be written: the employer's and each employee's Social Security number
// with its check digit, and the birth date. One entry per employee and field, in Portuguese.
std::vector<std::string> RemunerationMissingData(const std::vector<const RemunerationGroup*>& groups,
                                                 const std::vector<const RemunerationLine*>& lines);

// The names are written in capitals without accents, cut to their field (60 characters for an
// employee, 66 for the employer): the Social Security identifies people by their number, and
// a declaration refused for a long name would leave the whole month undeclared. Each name
// written otherwise than stored, beyond the capitals and accents, is listed here: cut, a
// letter with no Latin form left out, a control character of an older record taken out.
std::vector<std::string> RemunerationNameWarnings(const std::vector<const RemunerationGroup*>& groups,
                                                  const std::vector<const RemunerationLine*>& lines);
inline constexpr int kEmployerNameWidth = 66;
inline constexpr int kEmployeeNameWidth = 60;

// True when the line belongs to the group and its amount, rounded to cents, is above 0.
bool LineOfGroup(const RemunerationLine& line, const RemunerationGroup& group);

} // namespace tavernix::statutory
