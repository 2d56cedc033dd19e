/*
 * Runs one map for a selection and opens its preview. The selection is a copy stamped with the
 * open company. RunMap executes the map, PrepareMap decides whether to stop, show the raw rows or
 * go on, and only a non-empty template is paged and rendered with the stored margins. A local
 * guard releases the map's scratch data on every way out, including early returns and exceptions.
 */
#include "reports/ui/MapPrinting.h"

#include <QCoreApplication>

#include "base/Identity.h"
#include "reports/render/ReportRenderer.h"
#include "reports/ui/MapWindow.h"
#include "store/DataModule.h"

namespace tavernix::reports::ui {

void PrintMap(ProgramIdentity& id, store::DataModule& dm, const MapDefinition& def, MapSelection sel, QWidget* parent) {
    sel.companyCode = dm.CurrentCompanyCode;
    sel.companyName = dm.CurrentCompanyName;
    // The guard is destroyed on every exit path, so the scratch data goes even when RunMap or the
    // rendering throws. It touches the company database only while a company is open.
    struct Release {
        store::DataModule& dm;
        ~Release() {
            if (dm.companyOpen()) ReleaseMapData(dm.dbFirma());
        }
    } release{dm};
    const CompanyIdentity company{dm.CurrentCompanyName, dm.CurrentCompanyCode, dm.CurrentCompanyNif};
    const MapResult result =
        RunMap(dm.dbFirma(), dm.dbComum(), id.SystemFolder, def, sel, ProgramVariables(id, company, dm.ProcessingDate));
    PreparedMap map;
    switch (PrepareMap(id.SystemFolder, def.templateName, false, id.ReportStyle, result.variables, map)) {
    case PrepareOutcome::Nothing:
        return;
    case PrepareOutcome::ShowResults:
        ShowMapResults("cs99 - " + def.templateName, MapExportRows(def, result), result.sqlText, false, parent);
        return;
    case PrepareOutcome::Ready:
        break;
    }
    map.title = def.title;
    std::unique_ptr<render::RenderedReport> report;
    // With an empty template the report stays null, and ShowMap receives nullptr along with the
    // export rows.
    if (!map.templateText.empty()) {
        render::PageSetup setup;
        setup.margins = id.ReportMargins;
        report = render::RenderMapPages(map, MapPages(def, result, map.templateText), setup);
    }
    ShowMap(id, map, report.get(), MapExportRows(def, result), parent);
}

} // namespace tavernix::reports::ui
