#include "base/SchemaCheck.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "base/UserError.h"

namespace tavernix {

namespace {

void Collect(void* context, xmlErrorPtr error) {
    auto* out = static_cast<std::vector<std::string>*>(context);
    if (!error || !error->message) return;
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    out->push_back(error->line > 0 ? fmt::format("Linha {}: {}", error->line, message) : message);
}

struct SchemaDeleter {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};

} // namespace

std::vector<std::string> ValidateAgainstSchema(const std::string& xml, const std::filesystem::path& schemaFile) {
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
    std::error_code ec;
    if (!std::filesystem::is_regular_file(schemaFile, ec))
        throw UserError(fmt::format("Falta o esquema de validação \"{}\" na pasta do programa.", schemaFile.string()));

    std::vector<std::string> schemaErrors;
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(schemaFile.string().c_str());
    if (!pctx) throw UserError(fmt::format("Não foi possível ler o esquema \"{}\".", schemaFile.string()));
    xmlSchemaSetParserStructuredErrors(pctx, Collect, &schemaErrors);
    std::unique_ptr<xmlSchema, SchemaDeleter> schema(xmlSchemaParse(pctx));
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema)
        throw UserError(fmt::format("O esquema \"{}\" não é válido: {}", schemaFile.string(),
                                    schemaErrors.empty() ? "" : schemaErrors.front()));

    // The document is validated as it is read, never built whole in memory: the tree of a
    // staff report of thousands of workers took ten times as long to build as to check.
    std::vector<std::string> problems;
    xmlTextReaderPtr reader =
        xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), "document.xml", "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!reader) throw UserError("Não foi possível ler o documento XML.");
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema.get());
    xmlSchemaSetValidStructuredErrors(vctx, Collect, &problems);
    if (xmlTextReaderSchemaValidateCtxt(reader, vctx, 0) != 0) {
        xmlFreeTextReader(reader);
        xmlSchemaFreeValidCtxt(vctx);
        throw UserError(fmt::format("Não foi possível validar o documento com o esquema \"{}\".", schemaFile.string()));
    }
    int rc = 0;
    while ((rc = xmlTextReaderRead(reader)) == 1) {
    }
    if (rc < 0) {
        // A document that is not well formed is reported as that alone.
        const xmlError* e = xmlGetLastError();
        problems.assign(1, fmt::format("O documento XML não está bem formado{}",
                                       e && e->message ? std::string(": ") + e->message : "."));
    } else if (xmlTextReaderIsValid(reader) != 1 && problems.empty()) {
        problems.push_back("O documento não é válido segundo o esquema.");
    }
    xmlFreeTextReader(reader);
    xmlSchemaFreeValidCtxt(vctx);
    return problems;
}

} // namespace tavernix
