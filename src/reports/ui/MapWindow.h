#pragma once
// What every map window shares: the preview of a prepared map (print, zoom, page
// navigation, export to PDF, HTML, CSV, XLSX, PNG and ODT), the developer's result grid and
// the opening of a template in the system editor.

#include <functional>
#include <string>

#include "reports/MapExport.h"
#include "reports/ReportFramework.h"

class QWidget;

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::reports::render {
class RenderedReport;
}

namespace tavernix::reports::ui {

// Developer mode shows "Editar Mapa" and "Mostar Resultados" in the style menu; it is on
// when TAVERNIX_DEVELOPER=1 or after SetDeveloperMode(true).
// The preview's window title: the map's own title, never a template's file name.
std::string PreviewTitle(const PreparedMap& map);

bool DeveloperMode();
void SetDeveloperMode(bool on);

// Shows the prepared map: the template in the system editor with "Editar Mapa", otherwise
// the modal preview. Afterwards the program folder is current again.
void ShowMap(ProgramIdentity& id, const PreparedMap& map, const render::RenderedReport* report, const Dataset& rows,
             QWidget* parent);

// The developer's grid of the map's rows with the SQL text that selected them. Nothing
// outside developer mode.
void ShowMapResults(const std::string& caption, const Dataset& rows, const std::string& sqlText, bool modal,
                    QWidget* parent);

// Tests replace the preview (a modal window) with a function that receives what it would show.
using MapPresenter = std::function<void(const PreparedMap&, const render::RenderedReport*, const Dataset&)>;
void SetMapPresenter(MapPresenter presenter);

} // namespace tavernix::reports::ui
