// The installation on a PostgreSQL server: choosing it, its status, moving the files to it
// and back, and its maintenance.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#include <fmt/format.h>

#include "app/cli_register.h"
#include "base/Identity.h"
#include "base/UserError.h"
#include "store/server/Connection.h"
#include "store/server/Migration.h"

namespace tavernix {
namespace {

namespace fs = std::filesystem;
using namespace store::server;

// One instance is shared by every server subcommand (see RegisterServerCommands). "to" is the
// server for migrate but the destination folder for export.
struct ServerOptions {
    std::string connection;
    std::string to;
    std::string from;
    bool passwordStdin = false;
    bool replace = false;
};

// The password typed or piped on standard input: one line, never echoed back.
std::string ReadPassword() {
    // Reads exactly one line. A trailing '\r' from CRLF input is dropped, and an empty result is
    // an error.
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) throw UserError("Não foi indicada nenhuma palavra-passe na entrada.");
    return password;
}

// Writes the password only when the target carries one, that is, when it was set from standard
// input.
void KeepPassword(const ConnectionTarget& target) {
    if (!target.password) return;
    StorePassword(target, *target.password);
    std::printf("Palavra-passe guardada em %s (só o utilizador deste posto a pode ler).\n",
                PasswordFile().string().c_str());
}

// Order: parse, read the password, test the connection, store the password, then save the choice.
// A connection failure throws before either of the last two steps.
void runConnect(CliContext& ctx, ServerOptions& o) {
    ProgramIdentity& id = ctx.identity();
    ConnectionTarget target = ParseConnection(o.connection);
    if (o.passwordStdin) target.password = ReadPassword();
    // Kept only once the server took it: a mistyped password never stays in the file.
    std::string version;
    {
        // The block closes the connection before the password is stored and the choice saved.
        ServerConnection conn(target);
        version = conn.serverVersion();
    }
    KeepPassword(target);
    SaveChoice(id.UserDataPath(), {StoreKind::Server, target});
    std::printf("A instalação passa a usar o %s (%s, %s).\n", target.displayName().c_str(), target.text().c_str(),
                version.c_str());
    std::printf("Todos os postos desta instalação usam agora o servidor.\n");
}

// Saving a default-constructed choice sends the installation back to its files.
void runDisconnect(CliContext& ctx) {
    ProgramIdentity& id = ctx.identity();
    SaveChoice(id.UserDataPath(), {});
    std::printf("A instalação volta a usar os ficheiros de %s.\n", id.UserDataPath().string().c_str());
}

// A file installation only prints its folder. A server installation opens a connection, and a
// failure to connect propagates as an error.
void runStatus(CliContext& ctx) {
    ProgramIdentity& id = ctx.identity();
    const StoreChoice choice = LoadChoice(id.UserDataPath());
    std::printf("Dados: %s\n", DescribeChoice(choice).c_str());
    if (choice.kind != StoreKind::Server) {
        std::printf("Pasta dos dados: %s\n", id.UserDataPath().string().c_str());
        return;
    }
    std::printf("Ligação: %s\n", choice.server->text().c_str());
    ServerConnection conn(*choice.server);
    std::printf("Servidor: %s\n", conn.serverVersion().c_str());
    const auto schemas = InstallationSchemas(conn);
    int companies = 0;
    bool common = false;
    // The common schema is counted apart and every other schema counts as a company: schemas
    // {common, a, b} give common true and 2 companies.
    for (const std::string& s : schemas) {
        if (s == kCommonSchema)
            common = true;
        else
            ++companies;
    }
    if (!common)
        std::printf("O servidor ainda não tem os dados desta instalação: use \"server migrate --to %s\".\n",
                    choice.server->text().c_str());
    else
        std::printf("Instalação no servidor: base de dados comum e %d firma(s).\n", companies);
}

// The password read here is not stored, and the saved choice is left as it was. A hint to connect
// is printed only if the installation is not already on a server.
void runMigrate(CliContext& ctx, ServerOptions& o) {
    ProgramIdentity& id = ctx.identity();
    ConnectionTarget target = ParseConnection(o.to);
    if (o.passwordStdin) target.password = ReadPassword();
    MigrateOptions options;
    options.replaceExisting = o.replace;
    // Each progress line is flushed so that it appears at once, even when output is piped.
    options.progress = [](const std::string& stage, int percent) {
        std::printf("%3d%% %s\n", percent, stage.c_str());
        std::fflush(stdout);
    };
    const TransferSummary s = MigrateToServer(id.UserDataPath(), target, options);
    std::printf("Migração concluída para o %s: base de dados comum e %d firma(s), %zu tabelas, %lld linhas, "
                "conferidas tabela a tabela (linhas e soma de controlo). Os ficheiros ficaram como estavam.\n",
                target.displayName().c_str(), s.companies, s.tables.size(), static_cast<long long>(s.rows));
    const StoreChoice choice = LoadChoice(id.UserDataPath());
    if (choice.kind != StoreKind::Server)
        std::printf("Para os postos passarem a usar o servidor: tavernix-cli server connect %s\n",
                    target.text().c_str());
}

// The source is --from if given, otherwise the installation's saved server. A file installation
// without --from is refused.
void runExport(CliContext& ctx, ServerOptions& o) {
    ProgramIdentity& id = ctx.identity();
    ConnectionTarget target;
    if (!o.from.empty()) {
        target = ParseConnection(o.from);
    } else {
        const StoreChoice choice = LoadChoice(id.UserDataPath());
        if (choice.kind != StoreKind::Server)
            throw UserError("A instalação usa ficheiros: indique o servidor de onde exportar com --from.");
        target = *choice.server;
    }
    if (o.passwordStdin) target.password = ReadPassword();
    // Both the export and the final message use the absolute form of --to.
    const TransferSummary s = ExportFromServer(target, fs::absolute(o.to), [](const std::string& stage, int percent) {
        std::printf("%3d%% %s\n", percent, stage.c_str());
        std::fflush(stdout);
    });
    std::printf("Exportação concluída para %s: base de dados comum e %d firma(s), %zu tabelas, %lld linhas, "
                "conferidas com o servidor.\n",
                fs::absolute(o.to).string().c_str(), s.companies, s.tables.size(), static_cast<long long>(s.rows));
}

} // namespace

// require_subcommand(1) makes "server" alone invalid. Every subcommand takes --home, bound to
// ctx.homeOption.
void RegisterServerCommands(CLI::App& app, CliContext& ctx) {
    auto* server = app.add_subcommand("server", "A instalação num servidor PostgreSQL (versão de rede)");
    server->require_subcommand(1);
    auto o = std::make_shared<ServerOptions>();

    auto* connect = server->add_subcommand(
        "connect", "Passa a instalação para o servidor (nome de serviço ou postgresql://utilizador@máquina/base)");
    connect->add_option("--home", ctx.homeOption, "Pasta do programa");
    connect->add_option("connection", o->connection, "Nome do serviço ou endereço (URI) do servidor")->required();
    connect->add_flag("--password-stdin", o->passwordStdin,
                      "Lê a palavra-passe da entrada e guarda-a no ficheiro de palavras-passe do PostgreSQL");
    connect->callback([&ctx, o] { runConnect(ctx, *o); });

    auto* disconnect = server->add_subcommand("disconnect", "A instalação volta a usar os ficheiros");
    disconnect->add_option("--home", ctx.homeOption, "Pasta do programa");
    disconnect->callback([&ctx] { runDisconnect(ctx); });

    auto* status = server->add_subcommand("status", "Diz onde estão os dados da instalação e se o servidor responde");
    status->add_option("--home", ctx.homeOption, "Pasta do programa");
    status->callback([&ctx] { runStatus(ctx); });

    auto* migrate = server->add_subcommand("migrate", "Copia os ficheiros da instalação para o servidor e confere-os");
    migrate->add_option("--home", ctx.homeOption, "Pasta do programa");
    migrate->add_option("--to", o->to, "Nome do serviço ou endereço (URI) do servidor")->required();
    migrate->add_flag("--password-stdin", o->passwordStdin, "Lê a palavra-passe da entrada (não a guarda)");
    migrate->add_flag("--replace", o->replace, "Substitui os dados que o servidor já tenha desta instalação");
    migrate->callback([&ctx, o] { runMigrate(ctx, *o); });

    auto* exportCmd = server->add_subcommand("export", "Escreve os dados do servidor como ficheiros do programa");
    exportCmd->add_option("--home", ctx.homeOption, "Pasta do programa");
    exportCmd->add_option("--to", o->to, "Pasta vazia onde escrever os ficheiros")->required();
    exportCmd->add_option("--from", o->from, "Servidor (por omissão, o da instalação)");
    exportCmd->add_flag("--password-stdin", o->passwordStdin, "Lê a palavra-passe da entrada (não a guarda)");
    exportCmd->callback([&ctx, o] { runExport(ctx, *o); });
}

} // namespace tavernix
