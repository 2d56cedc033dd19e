// The staff tables XML against the published schema family. The XSDs at hand are of version
// 3.2.13 / annex 1.3.13, later than the 3.2.0 / 1.3.1 document the program writes, so the
// document cannot be validated whole; these checks hold where the two versions agree:
// namespaces, element names and their order, and the fixed code-table attributes.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "WriterFixtures.h"
#include "support/TestSupport.h"

using namespace tavernix;

namespace {

std::string Xsd(const std::string& name);
std::string Xsd(const std::string& name) { return test::ReadFile(test::SharedDataDir() / "formats" / "ru-xsd-3.2.13" / name); }

struct XsdElement {
    std::string name;
    std::string tbl; // fixed value of the element's tbl attribute, if any
    std::string type;
};

// The fixed tbl of a common type ("caeType" -> "RU_CAE_5DIG").
std::string TypeTable(const std::string& type) {
    static const std::string common = Xsd("tipos-comuns-1.3.13.xsd");
    const auto start = common.find("name=\"" + type + "\"");
    if (start == std::string::npos) return {};
    const auto end = std::min(common.find("</xs:complexType>", start), common.find("</xs:simpleType>", start));
    std::smatch m;
    const std::string block = common.substr(start, end - start);
    return std::regex_search(block, m, std::regex("fixed=\"(RU_[A-Z_0-9]+)\"")) ? m[1].str() : std::string();
}

// The elements declared inside one complex type or element, in order, with their fixed tbl.
std::vector<XsdElement> DeclaredElements(const std::string& xsd, const std::string& from, const std::string& to) {
    const auto start = xsd.find(from);
    const auto end = xsd.find(to, start);
    const std::string block = xsd.substr(start, end - start);
    std::vector<XsdElement> out;
    std::regex element("<xs:element name=\"([A-Za-z0-9_]+)\"( type=\"t:([A-Za-z0-9]+)\")?|fixed=\"(RU_[A-Z_0-9]+)\"");
    for (std::sregex_iterator it(block.begin(), block.end(), element), e; it != e; ++it) {
        if ((*it)[1].matched) out.push_back({(*it)[1], (*it)[3].matched ? TypeTable((*it)[3]) : std::string(), (*it)[3]});
        else if (!out.empty() && out.back().tbl.empty()) out.back().tbl = (*it)[4];
    }
    return out;
}

// Element names (and tbl attributes) written at one indentation level of the document.
std::vector<XsdElement> WrittenElements(const std::string& doc, int level, const std::string& from, const std::string& to) {
    const auto start = doc.find(from);
    const auto end = doc.find(to, start);
    const std::string block = doc.substr(start, end - start);
    std::vector<XsdElement> out;
    std::regex line("\r\n" + std::string(static_cast<std::size_t>(2 * level), ' ') + "<([A-Za-z0-9_]+)( tbl=\"([A-Z_0-9]+)\")?>");
    for (std::sregex_iterator it(block.begin(), block.end(), line), e; it != e; ++it) out.push_back({(*it)[1], (*it)[3], ""});
    return out;
}

// Every written element is declared, in the declared order, with the declared code table.
void ExpectConforms(const std::vector<XsdElement>& written, const std::vector<XsdElement>& declared) {
    std::size_t pos = 0;
    for (const auto& w : written) {
        while (pos < declared.size() && declared[pos].name != w.name) ++pos;
        ASSERT_LT(pos, declared.size()) << "element " << w.name << " not declared, or out of order";
        EXPECT_EQ(w.tbl, declared[pos].tbl) << "tbl of " << w.name;
        ++pos;
    }
}

} // namespace

TEST(StaffTablesSchema, NamespacesAreThoseOfThePublishedSchema) {
    const std::string doc = statutory::BuildStaffTablesXml(test::StaffTablesYear());
    const std::string ru = Xsd("relatorio-qp-3.2.13.xsd");
    const std::string qp = Xsd("anexo-qp-1.3.13.xsd");
    const std::string tc = Xsd("tipos-comuns-1.3.13.xsd");
    auto target = [](const std::string& xsd) {
        std::smatch m;
        std::regex_search(xsd, m, std::regex("targetNamespace=\"([^\"]+)\""));
        return m[1].str();
    };
    EXPECT_EQ(target(ru), statutory::kRuNamespace);
    EXPECT_EQ(target(qp), statutory::kAnexoQpNamespace);
    EXPECT_EQ(target(tc), statutory::kTiposComunsNamespace);
    EXPECT_NE(doc.find(std::string("xmlns=\"") + statutory::kRuNamespace + "\""), std::string::npos);
    EXPECT_NE(doc.find(std::string("<anexo_qp xmlns=\"") + statutory::kAnexoQpNamespace + "\""), std::string::npos);
}

TEST(StaffTablesSchema, ElementsAndOrderWhereTheVersionsAgree) {
    auto in = test::StaffTablesYear();
    const std::string doc = statutory::BuildStaffTablesXml(in);
    const std::string ru = Xsd("relatorio-qp-3.2.13.xsd");
    const std::string qp = Xsd("anexo-qp-1.3.13.xsd");

    ExpectConforms(WrittenElements(doc, 3, "<aplicacao>", "</aplicacao>"), DeclaredElements(ru, "name=\"aplicacaoType\"", "</xs:complexType>"));
    // Company part of the annex, then the establishment part, then the worker.
    const auto annex = DeclaredElements(qp, "name=\"anexo_qpType\"", "name=\"trabalhadorType\"");
    ExpectConforms(WrittenElements(doc, 4, "<anexo_qp", "</anexo_qp>"), annex);
    ExpectConforms(WrittenElements(doc, 6, "<estab ", "</estab>"), annex);
    const auto worker = DeclaredElements(qp, "name=\"trabalhadorType\"", "</xs:complexType>\n</xs:schema>");
    ASSERT_GT(worker.size(), 20u);
    ExpectConforms(WrittenElements(doc, 8, "<trabalhador>", "</trabalhador>"), worker);

    // The check itself catches an element out of its place.
    static std::vector<XsdElement> swapped, declared;
    swapped = WrittenElements(doc, 8, "<trabalhador>", "</trabalhador>");
    std::swap(swapped[1], swapped[3]);
    declared = worker;
    EXPECT_FATAL_FAILURE(ExpectConforms(swapped, declared), "out of order");
}
