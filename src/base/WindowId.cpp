#include "base/WindowId.h"

namespace tavernix {

const char* WindowName(WindowId id) {
    switch (id) {
    case WindowId::None:
        return "";
    case WindowId::NewCompany:
        return "NovaFirma";
    case WindowId::Company:
        return "Firma";
    case WindowId::DeleteCompany:
        return "ApagarFirma";
    case WindowId::NewEmployee:
        return "NovoFuncionario";
    case WindowId::Employee:
        return "Funcionario";
    case WindowId::DeleteEmployee:
        return "ApagarFuncionario";
    case WindowId::TableEditor:
        return "Editor";
    case WindowId::TableDelete:
        return "Apagar";
    case WindowId::ItemGroupEditor:
        return "EditorGrupos";
    case WindowId::AutomaticProcessing:
        return "ProcessamentoAutomatico";
    case WindowId::SpecialProcessing:
        return "ProcessamentoEspecial";
    case WindowId::ManualProcessing:
        return "ProcessamentoManual";
    case WindowId::Runs:
        return "ProcessamentosEfectuados";
    case WindowId::BatchProcessing:
        return "ProcessamentoLote";
    case WindowId::Payslips:
        return "Recibos";
    case WindowId::EmployeePayslip:
        return "ReciboFuncionario";
    case WindowId::MapMargins:
        return "MargensMapas";
    case WindowId::PayrollSheet:
        return "FolhaVencimentos";
    case WindowId::AccountingMap:
        return "MapaContabilidade";
    case WindowId::TaxSettlementMap:
        return "MapaLiquidacaoIRS";
    case WindowId::BankTransfers:
        return "TransferenciasBancarias";
    case WindowId::UnionMap:
        return "MapaSindicato";
    case WindowId::MonthlyChangesMap:
        return "MapaAlteracoes";
    case WindowId::MonthlyTotals:
        return "AcumuladosMensais";
    case WindowId::HolidayMap:
        return "MapaFerias";
    case WindowId::AllowancesAndAbsencesMap:
        return "MapaAbonosFaltas";
    case WindowId::EmployeeSheets:
        return "FichasFuncionarios";
    case WindowId::Surcharge2013:
        return "Sobretaxa2013";
    case WindowId::SocialSecurityMap:
        return "MapaSegSocial";
    case WindowId::SocialSecurityDeclaration:
        return "DeclaracaoSegSocial";
    case WindowId::Dmr:
        return "DMR";
    case WindowId::InsuranceMap:
        return "MapaSeguro";
    case WindowId::StaffTables:
        return "QuadrosPessoal";
    case WindowId::AnnualIncomeRecalculate:
        return "AcumuladosRecalcular";
    case WindowId::AnnualIncomeClear:
        return "AcumuladosLimpar";
    case WindowId::AnnualIncomeView:
        return "AcumuladosVer";
    case WindowId::CollectiveDeclaration:
        return "DeclaracaoColectiva";
    case WindowId::IndividualDeclaration:
        return "DeclaracaoIndividual";
    case WindowId::Backups:
        return "Segurancas";
    case WindowId::Maintenance:
        return "Manutencao";
    case WindowId::Settings:
        return "Configurar";
    case WindowId::RemoteSupport:
        return "SuporteRemoto";
    }
    return "";
}

} // namespace tavernix
