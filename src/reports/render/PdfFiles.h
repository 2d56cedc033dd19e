#pragma once
// The renderer's side of reports::PdfMaker: payslips, paged maps and plain tables as PDF
// files, callable from the worker threads of a batch (Qt 6 lays text out and draws it on any
// thread; the rule is only that what a thread lays out it also draws).

#include <array>
#include <filesystem>
#include <memory>

#include "reports/PdfMaker.h"

namespace tavernix::reports::render {

class PdfFiles : public PdfMaker {
public:
    // A QGuiApplication must exist (GuiApplicationGuard) for as long as this is used.
    PdfFiles(std::filesystem::path systemFolder, int reportStyle, std::array<int, 4> margins);

    int payslips(const PayslipBatch& batch, const std::filesystem::path& file) override;
    int map(const PreparedMap& map, const std::vector<kainjow::mustache::data>& pages,
            const std::filesystem::path& file, const std::string& title) override;
    int table(const std::string& title, const std::vector<std::string>& headers,
              const std::vector<std::vector<std::string>>& rows, const std::filesystem::path& file) override;

private:
    std::filesystem::path systemFolder_;
    int reportStyle_ = 0;
    std::array<int, 4> margins_;
};

} // namespace tavernix::reports::render
