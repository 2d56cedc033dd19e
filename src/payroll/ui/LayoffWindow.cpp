#include "payroll/ui/LayoffWindow.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "payroll/ui/PayrollUi.h"

namespace tavernix::payroll::ui {

namespace {
// Entering a field selects its text, so a new figure replaces the old one.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            if (auto* e = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, e, &QLineEdit::selectAll);
        return false;
    }
};
} // namespace

LayoffWindow::LayoffWindow(LayoffValues values, QWidget* parent) : QDialog(parent), values_(std::move(values)) {
    setObjectName(QStringLiteral("TFormCalcLayoff"));
    setWindowTitle(QStringLiteral("Cálculo dos valores de Layoff"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    auto* filter = new SelectOnFocus(this);
    auto input = [&](const QString& caption, const QString& initial) {
        auto* e = new QLineEdit(initial, this);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(110);
        e->installEventFilter(filter);
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(e, row++, 1);
        return e;
    };
    pay = input(QStringLiteral("Retribuição normal do trabalhador (1):"), Amount(0) + QStringLiteral(" €"));
    pay->setObjectName(QStringLiteral("pay"));
    percent = input(QStringLiteral("Percentagem de trabalho parcial (%) (2):"), QStringLiteral("0"));
    percent->setObjectName(QStringLiteral("percent"));
    days = input(QStringLiteral("Dias de referência:"), QStringLiteral("30,0"));
    days->setObjectName(QStringLiteral("days"));
    auto output = [&](const QString& caption) {
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(110);
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(l, row++, 1);
        results.push_back(l);
    };
    output(QStringLiteral("Retribuição a pagar pelo empregador pelo trabalho a tempo parcial (3):"));
    output(QStringLiteral("Retribuição mínima devida ao trabalhador (4):"));
    output(QStringLiteral("Compensação retributiva (5) (4-3):"));
    output(QStringLiteral("Apoio da Segurança Social (6):"));
    output(QStringLiteral("Comparticipação do empregador na compensação retributiva (7):"));
    layout->addLayout(grid);
    auto* figures = new QLabel(QStringLiteral("Salário mínimo: %1 €; retribuição máxima garantida: %2 €")
                                   .arg(Amount(values_.minimumWage), Amount(values_.ceiling)),
                               this);
    figures->setObjectName(QStringLiteral("ValoresDoAno"));
    layout->addWidget(figures);
    for (const auto& note : values_.notes) {
        auto* l = new QLabel(QString::fromStdString(note), this);
        l->setWordWrap(true);
        layout->addWidget(l);
    }

    auto* lines = new QGroupBox(QStringLiteral("Linhas de abonos a introduzir no programa"), this);
    auto* lg = new QGridLayout(lines);
    lg->addWidget(new QLabel(QStringLiteral("Dias"), lines), 0, 1, Qt::AlignRight);
    lg->addWidget(new QLabel(QStringLiteral("Valor diário"), lines), 0, 2, Qt::AlignRight);
    lg->addWidget(new QLabel(QStringLiteral("Valor total"), lines), 0, 3, Qt::AlignRight);
    int r = 1;
    for (const QString& caption : {QStringLiteral("Vencimento:"), QStringLiteral("Compensação:")}) {
        lg->addWidget(new QLabel(caption, lines), r, 0);
        for (int c = 1; c <= 3; ++c) {
            auto* l = new QLabel(lines);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setFrameShape(QFrame::StyledPanel);
            l->setMinimumWidth(90);
            lg->addWidget(l, r, c);
            results.push_back(l);
        }
        ++r;
    }
    layout->addWidget(lines);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    calculateButton = new QPushButton(QStringLiteral("Calcular"), this);
    calculateButton->setObjectName(QStringLiteral("calculateButton"));
    closeButton = new QPushButton(QStringLiteral("Sair"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(calculateButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);

    connect(pay, &QLineEdit::editingFinished, this, &LayoffWindow::recalculate);
    connect(days, &QLineEdit::editingFinished, this, &LayoffWindow::recalculate);
    connect(percent, &QLineEdit::editingFinished, this, [this] {
        recalculate();
        closeButton->setFocus();
    });
    connect(calculateButton, &QPushButton::clicked, this, [this] {
        recalculate();
        QTimer::singleShot(500, closeButton, [this] { closeButton->setFocus(); });
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    recalculate();
    setFixedSize(sizeHint());
}

void LayoffWindow::setPay(double v) {
    pay->setText(Amount(v) + QStringLiteral(" €"));
    recalculate();
}

void LayoffWindow::recalculate() {
    auto read = [](QLineEdit* e) {
        QString t = e->text();
        t.remove(QStringLiteral("€")).remove(QLatin1Char('%'));
        return ParseAmount(t.trimmed().toStdString()).value_or(0.0);
    };
    LayoffInput in;
    in.pay = read(pay);
    in.percent = read(percent);
    in.days = read(days);
    in.minimumWage = values_.minimumWage;
    in.ceiling = values_.ceiling;
    result_ = CalculateLayoff(in);
    pay->setText(Amount(in.pay) + QStringLiteral(" €"));
    percent->setText(QString::fromStdString(FormatAmount(in.percent, 0)));
    days->setText(QString::fromStdString(FormatAmount(in.days, 1)));
    const double values[] = {
        result_.worked.toDouble(), result_.minimumDue.toDouble(),       result_.compensation.toDouble(),
        result_.socialSecurity,    result_.employer.toDouble(),         result_.salaryDays,
        result_.salaryDaily,       result_.salaryTotal.toDouble(),      result_.compensationDays,
        result_.compensationDaily, result_.compensationTotal.toDouble()};
    for (std::size_t i = 0; i < results.size(); ++i) {
        const bool daysCell = i == 5 || i == 8;
        results[i]->setText(QString::fromStdString(FormatAmount(values[i], daysCell ? 1 : 2)));
    }
}

} // namespace tavernix::payroll::ui
