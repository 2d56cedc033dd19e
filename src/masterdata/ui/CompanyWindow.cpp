#include "masterdata/ui/CompanyWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/Notice.h"
#include "base/UserError.h"
#include "base/ui/RecordNavigator.h"
#include "base/ui/ScreenFit.h"
#include "base/ui/UnsavedChanges.h"
#include "masterdata/Companies.h"
#include "masterdata/TableAccess.h"
#include "masterdata/ui/FormBinder.h"
#include "masterdata/ui/IdentifierWatch.h"
#include "masterdata/ui/WindowSupport.h"
#include "store/DataModule.h"

namespace tavernix::masterdata::ui {

using Kind = FormBinder::Kind;

CompanyWindow::CompanyWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm) {
    setObjectName(QStringLiteral("TFormFirmas"));
    build();
}

void CompanyWindow::build() {
    binder_ = new FormBinder(this);
    estaBinder_ = new FormBinder(this);
    auto* b = binder_;
    auto* e = estaBinder_;
    auto* lay = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    // Each page scrolls on a small screen; the buttons below the pages stay in view.
    const auto addPage = [this](QWidget* page, const QString& title) {
        page->layout()->setSizeConstraint(QLayout::SetMinimumSize);
        tabs_->addTab(tavernix::ui::Scrolling(page, tabs_), title);
    };

    auto group = [](QWidget* parent, const QString& title) {
        auto* g = new QGroupBox(title, parent);
        return std::make_pair(g, new QFormLayout(g));
    };

    // 1. Main record.
    auto* p1 = new QWidget(tabs_);
    auto* l1 = new QVBoxLayout(p1);
    auto* f1 = new QFormLayout;
    auto* nameRow = new QHBoxLayout;
    auto* codi = b->line("CODI", Kind::Text, 3, p1);
    codi->setReadOnly(true);
    codi->setMaximumWidth(50);
    nameRow->addWidget(codi);
    nameRow->addWidget(b->line("NOME", Kind::Text, 60, p1), 1);
    f1->addRow(QStringLiteral("Firma :"), nameRow);
    f1->addRow(QStringLiteral("Nº de Pessoa Colectiva :"), b->line("NFISCAL", Kind::Text, 9, p1));
    f1->addRow(QStringLiteral("Data de processamento :"), b->line("DAT_PROC", Kind::Date, 10, p1));
    f1->addRow(QStringLiteral("Número do próximo recibo :"), b->line("CT_RECIB", Kind::Integer, 6, p1));
    f1->addRow(QStringLiteral("Dias de vencimento :"), b->line("DIA_VENC", Kind::Integer, 2, p1));
    f1->addRow(QStringLiteral("Dias de alimentação :"), b->line("DIA_ALIM", Kind::Integer, 2, p1));
    f1->addRow(QStringLiteral("Cessão de contratos (dias) :"), b->line("DIA_ANTE", Kind::Integer, 2, p1));
    f1->addRow(QStringLiteral("Valor de uma diuturnidade :"), b->line("VAL_DIUT", Kind::Money, 0, p1));
    f1->addRow(QStringLiteral("Número de pessoas ao serviço  na ultima semana de Outubro :"),
               b->line("NPES", Kind::Integer, 6, p1));
    f1->addRow(QStringLiteral("Ano de constituição da empresa :"), b->line("ANOC", Kind::Integer, 4, p1));
    f1->addRow(QString(), b->check("FirmaAtiva", QStringLiteral("Ativa"), p1));
    l1->addLayout(f1);
    auto [gc, fc] = group(p1, QStringLiteral(" Contactos "));
    fc->addRow(QStringLiteral(" Pessoa a contactar :"), b->line("Contacto", Kind::Text, 20, gc));
    fc->addRow(QStringLiteral("Telefone :"), b->line("TELF", Kind::Text, 11, gc));
    fc->addRow(QStringLiteral("Telemovel :"), b->line("Telemovel", Kind::Text, 12, gc));
    fc->addRow(QStringLiteral("Fax :"), b->line("TLFX", Kind::Text, 11, gc));
    fc->addRow(QStringLiteral(" E-Mail :"), b->line("EMail", Kind::Text, 60, gc));
    l1->addWidget(gc);
    auto [gn, fn] = group(p1, QStringLiteral(" Números de Identificação Fiscal "));
    fn->addRow(QStringLiteral("NIF do representante legal :"), b->line("NIF_Rep", Kind::Text, 9, gn));
    fn->addRow(QStringLiteral("NIF do técnico oficial de contas :"), b->line("NIF_TOC", Kind::Text, 9, gn));
    fn->addRow(QString(), b->check("EntregaDMR",
                                   QStringLiteral("Entrega a DMR (o trabalho dependente não vai na Modelo 10)"), gn));
    l1->addWidget(gn);
    addPage(p1, QStringLiteral("&1. Ficha principal"));

    // 2. Complementary data.
    auto* p2 = new QWidget(tabs_);
    auto* l2 = new QVBoxLayout(p2);
    auto [gs, fs] = group(p2, QStringLiteral(" Localização da Sede "));
    fs->addRow(QStringLiteral("Morada :"), b->line("MORA", Kind::Text, 40, gs));
    fs->addRow(QStringLiteral("Localidade :"), b->line("LOCA", Kind::Text, 20, gs));
    fs->addRow(QStringLiteral("Cód. Postal :"), b->line("CODP", Kind::Text, 25, gs));
    fs->addRow(QStringLiteral("Distrito :"), b->line("DIST", Kind::Text, 20, gs));
    fs->addRow(QStringLiteral("Concelho :"), b->line("CONC", Kind::Text, 20, gs));
    fs->addRow(QStringLiteral("Freguesia :"), b->line("FREG", Kind::Text, 20, gs));
    fs->addRow(QStringLiteral("Código de Distrito / Concelho / Freguesia (QP) :"),
               b->line("CodDisConFre", Kind::Text, 6, gs));
    l2->addWidget(gs);
    auto [ga, fa] = group(p2, QStringLiteral(" Contas da Contabilidade "));
    fa->addRow(QStringLiteral("Débito Gerentes :"), b->line("DPOCG", Kind::Text, 8, ga));
    fa->addRow(QStringLiteral("Débito Pessoal :"), b->line("DPOCP", Kind::Text, 8, ga));
    fa->addRow(QStringLiteral("Crédito Gerentes :"), b->line("CPOCG", Kind::Text, 8, ga));
    fa->addRow(QStringLiteral("Crédito Pessoal :"), b->line("CPOCP", Kind::Text, 8, ga));
    l2->addWidget(ga);
    auto [go, fo] = group(p2, QStringLiteral(" Outros Dados "));
    fo->addRow(QStringLiteral("Associação patronal (código e descrição) :"), b->line("INSC", Kind::Text, 60, go));
    fo->addRow(QStringLiteral("Actividade principal (código e descrição) :"), b->line("PRIN", Kind::Text, 60, go));
    fo->addRow(QStringLiteral("Natureza juridica (código e descrição) :"), b->line("JURI", Kind::Text, 30, go));
    fo->addRow(QStringLiteral("Volume de vendas :"), b->line("VEND", Kind::Integer, 0, go));
    l2->addWidget(go);
    auto [gk, fk] = group(p2, QStringLiteral(" Capital Social "));
    fk->addRow(QStringLiteral("Capital social :"), b->line("CAPI", Kind::Money, 0, gk));
    fk->addRow(QStringLiteral("Privado nacional :"), b->line("CAPI_N", Kind::Decimal1, 5, gk));
    fk->addRow(QStringLiteral("Estrangeiro :"), b->line("CAPI_E", Kind::Decimal1, 5, gk));
    fk->addRow(QStringLiteral("Público :"), b->line("CAPI_P", Kind::Decimal1, 5, gk));
    l2->addWidget(gk);
    addPage(p2, QStringLiteral("&2. Dados complementares"));

    // 3. Main establishment.
    auto* p3 = new QWidget(tabs_);
    auto* l3 = new QVBoxLayout(p3);
    auto [ge, fe] = group(p3, QStringLiteral(" Localização do Estabelecimento "));
    fe->addRow(QStringLiteral("Morada :"), e->line("MORA", Kind::Text, 40, ge));
    fe->addRow(QStringLiteral("Localidade :"), e->line("LOCA", Kind::Text, 20, ge));
    fe->addRow(QStringLiteral("Cód. Postal :"), e->line("CODP", Kind::Text, 25, ge));
    fe->addRow(QStringLiteral("Distrito :"), e->line("DIST", Kind::Text, 20, ge));
    fe->addRow(QStringLiteral("Concelho :"), e->line("CONC", Kind::Text, 20, ge));
    fe->addRow(QStringLiteral("Freguesia :"), e->line("FREG", Kind::Text, 20, ge));
    fe->addRow(QStringLiteral("Telefone :"), e->line("TELF", Kind::Text, 11, ge));
    fe->addRow(QStringLiteral("Fax :"), e->line("TLFX", Kind::Text, 11, ge));
    fe->addRow(QStringLiteral("Código de Distrito / Concelho / Freguesia (QP) :"),
               e->line("CodDisConFre", Kind::Text, 6, ge));
    l3->addWidget(ge);
    auto [gx, fx] = group(p3, QStringLiteral(" Outros Dados "));
    auto* rf = new QHBoxLayout;
    rf->addWidget(e->line("F_CODI", Kind::Text, 4, gx));
    rf->addWidget(e->line("F_DESC", Kind::Text, 30, gx), 1);
    fx->addRow(QStringLiteral("Repartição de Finanças :"), rf);
    fx->addRow(QStringLiteral("Instituição de Seguranca Social :"), e->line("SEGS", Kind::Text, 30, gx));
    fx->addRow(QStringLiteral("Contribuinte da Segurança Social :"), e->line("NCONTRIB", Kind::Text, 15, gx));
    fx->addRow(QStringLiteral("Actividade principal :"), e->line("PRIN", Kind::Text, 60, gx));
    fx->addRow(QStringLiteral("Número de pessoas ao serviço na ultima semana de Outubro :"),
               e->line("NPES", Kind::Integer, 6, gx));
    fx->addRow(QStringLiteral("Data de inicio de eficacia da ultima tabela salarial :"),
               e->line("UL_TAB_SAL", Kind::Date, 10, gx));
    l3->addWidget(gx);
    addPage(p3, QStringLiteral("Estabelecimento Principal - SEDE"));
    lay->addWidget(tabs_, 1);

    auto* warning = new QLabel(this);
    identifiers_ = new IdentifierWatch(warning, this);
    identifiers_->watch(b->lineEdit("NFISCAL"), IdentifierKind::Nif, QStringLiteral("Nº de Pessoa Colectiva :"));
    identifiers_->watch(b->lineEdit("NIF_Rep"), IdentifierKind::Nif, QStringLiteral("NIF do representante legal :"));
    identifiers_->watch(b->lineEdit("NIF_TOC"), IdentifierKind::Nif,
                        QStringLiteral("NIF do técnico oficial de contas :"));
    identifiers_->watch(e->lineEdit("NCONTRIB"), IdentifierKind::Niss,
                        QStringLiteral("Contribuinte da Segurança Social :"));
    lay->addWidget(warning);

    const RecordBar bar =
        AddRecordBar(this, lay,
                     {QStringLiteral("Primeira firma"), QStringLiteral("Firma anterior"),
                      QStringLiteral("Firma seguinte"), QStringLiteral("Ultima firma"), QStringLiteral("Actualizar")});
    navigator_ = bar.navigator;
    cancel_ = bar.cancel;
    exit_ = bar.exit;

    connect(navigator_, &tavernix::ui::RecordNavigator::moved, this, &CompanyWindow::navigate);
    connect(exit_, &QPushButton::clicked, this, &CompanyWindow::exitClick);
    connect(cancel_, &QPushButton::clicked, this, &CompanyWindow::cancelClick);
    connect(tabs_, &QTabWidget::currentChanged, this, &CompanyWindow::tabChanged);
    connect(binder_, &FormBinder::changed, this, [this] {
        if (state_ == State::Browse) state_ = State::Edit;
        applyState();
    });
    connect(estaBinder_, &FormBinder::changed, this, [this] {
        estaEdited_ = true;
        applyState();
    });
}

void CompanyWindow::loadCompany(const std::string& code) {
    RunGuarded([&] {
        auto row = LoadCompany(dm_.dbComum(), code);
        if (!row) throw UserError("A firma " + code + " não existe.");
        code_ = code;
        original_ = *row;
        binder_->load(*row);
    });
    identifiers_->refresh();
    estaLoaded_ = false;
    estaEdited_ = false;
}

int CompanyWindow::showCompany(const std::string& code) {
    loadCompany(code);
    state_ = State::Browse;
    tabs_->setCurrentIndex(0);
    applyState();
    PrepareRecordWindow(this, parentWidget());
    exit_->setFocus();
    return exec();
}

int CompanyWindow::showNew(const std::string& code) {
    code_ = code;
    original_ = NewCompanyRecord(code);
    binder_->load(original_);
    state_ = State::Insert;
    estaLoaded_ = estaEdited_ = false;
    tabs_->setCurrentIndex(0);
    applyState();
    PrepareRecordWindow(this, parentWidget());
    binder_->widget("NOME")->setFocus();
    return exec();
}

void CompanyWindow::applyState() {
    const char* caption = state_ == State::Insert                  ? " Ficha da Firma - Novo registo"
                          : (state_ == State::Edit || estaEdited_) ? " Ficha da Firma - Edição de registo"
                                                                   : " Ficha da Firma - Consulta de registo";
    setWindowTitle(QString::fromUtf8(caption));
    const bool browsing = state_ == State::Browse && !estaEdited_;
    exit_->setText(browsing ? QStringLiteral("&Sair") : QStringLiteral("&Gravar"));
    cancel_->setEnabled(!browsing);
    navigator_->setVisible(state_ != State::Insert);
}

bool CompanyWindow::saveCompany() {
    if (state_ == State::Browse) return true;
    store::Row values = binder_->collect();
    bool changedByOther = false;
    const bool ok = RunGuarded([&] {
        if (state_ == State::Insert) {
            values.set("CODI", code_);
            ShowNotices(CreateCompany(id_, dm_.dbComum(), values).notices);
        } else {
            try {
                UpdateCompany(dm_.dbComum(), code_, values, original_);
            } catch (const ChangedByOtherError&) {
                changedByOther = true;
                throw;
            }
        }
    });
    if (!ok && changedByOther) {
        // The other station's record is shown; the user edits it again from there.
        loadCompany(code_);
        state_ = State::Browse;
        applyState();
    }
    if (!ok) return false;
    loadCompany(code_);
    state_ = State::Browse;
    return true;
}

bool CompanyWindow::saveHeadOffice() {
    if (!estaEdited_) return true;
    store::Row values = estaBinder_->collect();
    bool changedByOther = false;
    const bool ok = RunGuarded([&] {
        try {
            SaveHeadOffice(dm_.dbFirma(), values, estaOriginal_);
        } catch (const ChangedByOtherError&) {
            changedByOther = true;
            throw;
        }
    });
    if (!ok && changedByOther) {
        RunGuarded([&] {
            auto row = LoadHeadOffice(dm_.dbFirma());
            estaOriginal_ = row ? *row : store::Row{};
            estaBinder_->load(estaOriginal_);
        });
        estaEdited_ = false;
        applyState();
    }
    if (!ok) return false;
    estaEdited_ = false;
    return true;
}

void CompanyWindow::tabChanged(int index) {
    if (index != 2) {
        lastTab_ = index;
        return;
    }
    if (estaLoaded_) return;
    const bool isNew = state_ == State::Insert;
    // The establishment lives in the company's own database: the company must exist first.
    const FieldCaptionScope captions(binder_->captions());
    if (!saveCompany()) {
        tabs_->setCurrentIndex(lastTab_);
        return;
    }
    bool opened = false;
    RunGuarded([&] { opened = dm_.OpenCompanyDatabase(code_).opened; });
    ShowNotices(dm_.TakeNotices());
    if (!opened) {
        BeepError();
        tabs_->setCurrentIndex(0);
        applyState();
        return;
    }
    RunGuarded([&] {
        if (isNew) CopyAddressToHeadOffice(original_, dm_.dbFirma());
        auto row = LoadHeadOffice(dm_.dbFirma());
        estaOriginal_ = row ? *row : store::Row{};
        estaBinder_->load(estaOriginal_);
        estaLoaded_ = true;
    });
    identifiers_->refresh();
    applyState();
}

void CompanyWindow::exitClick() {
    auto captions = binder_->captions();
    captions.merge(estaBinder_->captions());
    const FieldCaptionScope scope(std::move(captions));
    if (!saveCompany()) return;
    if (!saveHeadOffice()) return;
    accept();
}

void CompanyWindow::cancelClick() {
    if (state_ == State::Insert) {
        QDialog::reject();
        return;
    }
    binder_->load(original_);
    estaBinder_->load(estaOriginal_);
    identifiers_->refresh();
    state_ = State::Browse;
    estaEdited_ = false;
    applyState();
    exit_->setFocus();
}

void CompanyWindow::reject() {
    LeaveAskingToSave(
        state_ != State::Browse || estaEdited_, [this] { QDialog::reject(); }, [this] { exitClick(); },
        [this] {
            cancelClick();
            if (isVisible()) QDialog::reject();
        });
}

void CompanyWindow::navigate(int button) {
    if (state_ != State::Browse || estaEdited_) return;
    RunGuarded([&] {
        const auto list = ListCompanies(dm_.dbComum());
        const auto pos =
            tavernix::ui::RecordNavigator::step(list, button, [&](const auto& r) { return r.code == code_; });
        if (!pos) return;
        if (tabs_->currentIndex() == 2) tabs_->setCurrentIndex(0);
        loadCompany(list[*pos].code);
    });
    applyState();
}

} // namespace tavernix::masterdata::ui
