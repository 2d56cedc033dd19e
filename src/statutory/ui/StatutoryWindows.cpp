/*
 * Registers one launcher per declaration window with the window registry. Each launcher first
 * checks that a company is open, then builds its window on the stack with the main window as
 * parent and runs it modally. The social security map and the three annual-income commands also
 * ask the registry to refresh once their window closes. The registry pointer and the company check
 * are copied into the launchers, but id and dm are captured by reference, so both must outlive
 * every launcher registered here.
 */
#include "statutory/ui/StatutoryWindows.h"

#include <QWidget>

#include "base/Dialogs.h"
#include "base/ui/WindowRegistry.h"
#include "statutory/ui/AccumulationRangeWindow.h"
#include "statutory/ui/AnnualDeclarationWindow.h"
#include "statutory/ui/AnnualIncomeViewer.h"
#include "statutory/ui/DmrWindow.h"
#include "statutory/ui/InsuranceWindow.h"
#include "statutory/ui/SocialSecurityWindow.h"
#include "statutory/ui/StaffTablesWindow.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

using tavernix::ui::WindowRequest;

void RegisterStatutoryWindows(tavernix::ui::WindowRegistry& registry, ProgramIdentity& id, store::DataModule& dm) {
    // A plain pointer to the registry, copied into the launchers that call refreshAfterChange
    // after their window closes.
    auto* reg = &registry;
    // Every declaration works on the open company; without one there is nothing to declare.
    auto needCompany = [&dm]() {
        // On false the error dialog has already been shown, and each launcher returns before
        // building its window.
        if (dm.companyOpen()) return true;
        ShowDialog("Não está nenhuma firma seleccionada", DialogKind::Error, Ok);
        return false;
    };
    // Among these four windows only the social security map is followed by a refresh; the DMR,
    // insurance and staff-table launchers end when their window closes.
    registry.registerWindow(WindowId::SocialSecurityMap, [&, reg, needCompany](QWidget& main, const WindowRequest&) {
        if (!needCompany()) return;
        SocialSecurityWindow w(id, dm, &main);
        w.exec();
        reg->refreshAfterChange();
    });
    registry.registerWindow(WindowId::Dmr, [&, needCompany](QWidget& main, const WindowRequest&) {
        if (!needCompany()) return;
        DmrWindow w(id, dm, &main);
        w.exec();
    });
    registry.registerWindow(WindowId::InsuranceMap, [&, needCompany](QWidget& main, const WindowRequest&) {
        if (!needCompany()) return;
        InsuranceWindow w(id, dm, &main);
        w.exec();
    });
    registry.registerWindow(WindowId::StaffTables, [&, needCompany](QWidget& main, const WindowRequest&) {
        if (!needCompany()) return;
        StaffTablesWindow w(id, dm, &main);
        w.exec();
    });
    registry.registerWindow(WindowId::AnnualIncomeRecalculate,
                            [&, reg, needCompany](QWidget& main, const WindowRequest&) {
                                if (!needCompany()) return;
                                // The same range window serves recalculating and clearing: only
                                // the Mode passed differs, and both refresh afterwards.
                                AccumulationRangeWindow w(id, dm, AccumulationRangeWindow::Mode::Recalculate, &main);
                                w.exec();
                                reg->refreshAfterChange();
                            });
    registry.registerWindow(WindowId::AnnualIncomeClear, [&, reg, needCompany](QWidget& main, const WindowRequest&) {
        if (!needCompany()) return;
        AccumulationRangeWindow w(id, dm, AccumulationRangeWindow::Mode::Clear, &main);
        w.exec();
        reg->refreshAfterChange();
    });
    registry.registerWindow(WindowId::AnnualIncomeView, [&, reg, needCompany](QWidget& main, const WindowRequest& r) {
        if (!needCompany()) return;
        int employee = 0;
        // The request's key carries the employee number as text. std::stoi reads leading digits,
        // so "12abc" opens employee 12, while an empty or non-numeric key, or one out of int
        // range, throws and only beeps.
        try {
            employee = std::stoi(r.key);
        } catch (...) {
            BeepWarning();
            return;
        }
        AnnualIncomeViewer w(dm, employee, &main);
        w.exec();
        reg->refreshAfterChange();
    });
    registry.registerWindow(WindowId::CollectiveDeclaration, [&, needCompany](QWidget& main, const WindowRequest&) {
        if (!needCompany()) return;
        // One window class serves both declarations, told apart by the Kind passed.
        AnnualDeclarationWindow w(id, dm, AnnualDeclarationWindow::Kind::Collective, &main);
        w.exec();
    });
    registry.registerWindow(WindowId::IndividualDeclaration, [&, needCompany](QWidget& main, const WindowRequest&) {
        if (!needCompany()) return;
        AnnualDeclarationWindow w(id, dm, AnnualDeclarationWindow::Kind::Individual, &main);
        w.exec();
    });
}

} // namespace tavernix::statutory::ui
