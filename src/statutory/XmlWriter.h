#pragma once
// The small XML writer of the staff tables: one object per document, every tag and element on
// its own line, indented two blanks per level, values escaped and written in UTF-8.

#include <string>
#include <string_view>

namespace tavernix::statutory {

class XmlWriter {
public:
    XmlWriter(std::string declarationLine, std::string rootLine);

    void OpenTag(int level, std::string_view tagText, bool lineBreak = true);
    void CloseTag(int level, std::string_view name, bool lineBreak = true);
    // Writes nothing at all for an empty value.
    void WriteElement(int level, std::string_view name, bool lineBreak, std::string_view attribute,
                      std::string_view value);
    static std::string EscapeXml(std::string_view text);

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace tavernix::statutory
