#pragma once
// The demonstration company, processed for the month before today, opened as the desktop
// program opens it: shared by the window tests of the declarations and the maps.

#include <memory>
#include <regex>

#include <gtest/gtest.h>

#include "base/Identity.h"
#include "base/ui/BusyWindow.h"
#include "reports/ReportFramework.h"
#include "reports/render/ReportRenderer.h"
#include "reports/ui/MapWindow.h"
#include "store/DataModule.h"
#include "support/TestSupport.h"

namespace tavernix::test {

struct DemoSession {
    TempDir home;
    std::unique_ptr<ProgramIdentity> id;
    std::unique_ptr<store::DataModule> dm;
    Date runDate;
    DemoSession() {
        auto r = RunCli({"--home", home.path().string(), "demo"});
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        std::smatch m;
        EXPECT_TRUE(std::regex_search(r.out, m, std::regex("processamento de (\\d\\d)-(\\d\\d)-(\\d{4})"))) << r.out;
        runDate = Date(std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1]));
        id = std::make_unique<ProgramIdentity>(home.path());
        id->WorkDate = Date::today();
        dm = std::make_unique<store::DataModule>(*id);
        dm->OpenCommonDatabase();
        EXPECT_TRUE(dm->OpenCompanyDatabase("001"));
        dm->ProcessingDate = runDate;
    }
};

// What the map preview would have shown.
struct MapCapture {
    int calls = 0;
    int pages = -1;
    std::string templateName;
    std::string title;
    bool busyShown = false; // "A Calcular... aguarde" still up while the preview is read
    std::size_t rows = 0;
    std::vector<reports::ReportVariable> variables;
    MapCapture() {
        reports::ui::SetMapPresenter([this](const reports::PreparedMap& map,
                                            const reports::render::RenderedReport* report,
                                            const reports::Dataset& data) {
            ++calls;
            templateName = map.templateName;
            title = reports::ui::PreviewTitle(map);
            busyShown = busyShown || tavernix::ui::Busy().isVisible();
            variables = map.variables;
            pages = report ? report->pageCount() : -1;
            rows = data.rows.size();
        });
    }
    ~MapCapture() { reports::ui::SetMapPresenter(nullptr); }
    std::string variable(const std::string& name) const {
        for (const auto& v : variables)
            if (v.name == name) return v.value;
        return "<none>";
    }
};

} // namespace tavernix::test
