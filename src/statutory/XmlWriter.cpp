#include "statutory/XmlWriter.h"

namespace tavernix::statutory {

XmlWriter::XmlWriter(std::string declarationLine, std::string rootLine) {
    text_ = std::move(declarationLine) + "\r\n" + std::move(rootLine) + "\r\n";
}

void XmlWriter::OpenTag(int level, std::string_view tagText, bool lineBreak) {
    text_.append(static_cast<std::size_t>(2 * level), ' ');
    text_ += '<';
    text_ += tagText;
    text_ += '>';
    if (lineBreak) text_ += "\r\n";
}

void XmlWriter::CloseTag(int level, std::string_view name, bool lineBreak) {
    text_.append(static_cast<std::size_t>(2 * level), ' ');
    text_ += "</";
    text_ += name;
    text_ += '>';
    if (lineBreak) text_ += "\r\n";
}

void XmlWriter::WriteElement(int level, std::string_view name, bool lineBreak, std::string_view attribute,
                             std::string_view value) {
    if (value.empty()) return;
    text_.append(static_cast<std::size_t>(2 * level), ' ');
    text_ += '<';
    text_ += name;
    text_ += attribute;
    text_ += '>';
    text_ += EscapeXml(value);
    text_ += "</";
    text_ += name;
    text_ += '>';
    if (lineBreak) text_ += "\r\n";
}

std::string XmlWriter::EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Control characters are not allowed in XML text at all (not even escaped): a blank.
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

} // namespace tavernix::statutory
