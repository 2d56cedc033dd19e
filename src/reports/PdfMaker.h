#pragma once
// What only the renderer can make, for engine code that runs without Qt (the batch of
// companies): the payslips of a batch, a paged map and a plain table as PDF files. The
// renderer implements it (reports/render/PdfFiles.h); each call may come from any thread
// and writes its file whole or throws.

#include <filesystem>
#include <string>
#include <vector>

#include <kainjow/mustache.hpp>

#include "reports/PayslipData.h"
#include "reports/ReportFramework.h"

namespace tavernix::reports {

class PdfMaker {
public:
    virtual ~PdfMaker() = default;
    // The pages written; no page at all is a UserError (nothing to print for the selection).
    virtual int payslips(const PayslipBatch& batch, const std::filesystem::path& file) = 0;
    virtual int map(const PreparedMap& map, const std::vector<kainjow::mustache::data>& pages,
                    const std::filesystem::path& file, const std::string& title) = 0;
    // A title, a header line and rows of text, on as many landscape pages as it takes.
    virtual int table(const std::string& title, const std::vector<std::string>& headers,
                      const std::vector<std::vector<std::string>>& rows, const std::filesystem::path& file) = 0;
};

} // namespace tavernix::reports
