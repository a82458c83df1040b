/*
 * Builds the registers subsystem that the shell takes in. It holds a map from main-menu entry
 * names to actions that open the client, exporter and importer windows and each code table, and a
 * named launcher for the manufacturer window. It also supplies sample rows for a fresh database
 * and a routine that hands one instance of every register window to a Camera. subsistemaCadastros
 * gathers these pieces into one Subsistema value, and instalarImportacoesTabela passes the table
 * imports that every subsystem declares on to definirImportacoes.
 */
#include "registers/ui/AcoesCadastros.h"

#include "app/ui/AbrirJanela.h"
#include "platform/db/Database.h"
#include "registers/ui/TfrmCadastroParte.h"
#include "registers/ui/TfrmClientes.h"
#include "registers/ui/TfrmTabela.h"

namespace vestra {

namespace {
// One pointer per party window lives at file scope, so each run of an action passes the same
// variable to AbrirJanela.
TfrmClientes *frmClientes = nullptr;
TfrmExportador *frmExportador = nullptr;
TfrmImportador *frmImportador = nullptr;
TfrmFabricante *frmFabricante = nullptr;

// Runs each statement through executeDirect in array order, which puts each code before the rows
// that name it: for example, unit '0817800' comes before the two TB_RECINTO rows whose ORGAO_RF
// refers to it, and country '105' comes before the client whose COD_PAIS is '105'.
void linhasExemplo(db::Connection &c)
{
    const char *const sql[] = {
        "insert into TB_PAISES (CODIGO, DESCRICAO, SIGLA) values ('105', 'BRASIL', 'BR')",
        "insert into TB_PAISES (CODIGO, DESCRICAO, SIGLA) values ('249', 'ESTADOS UNIDOS', 'US')",
        "insert into TB_PAISES (CODIGO, DESCRICAO, SIGLA) values ('719', 'SÃO TOMÉ E PRÍNCIPE', 'ST')",
        "insert into TB_MOEDA (CODIGO, DESCRICAO, SIMBOLO) values (220, 'DOLAR DOS EUA', 'USD')",
        "insert into TB_MOEDA (CODIGO, DESCRICAO, SIMBOLO) values (978, 'EURO', 'EUR')",
        "insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO) values (1, '09011110', '00', "
        "'Café não torrado, não descafeinado, em grão, arábica')",
        "insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO) values (2, '09011190', '00', "
        "'Outros cafés não torrados, não descafeinados')",
        "insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO) values (3, '17011400', '00', "
        "'Outros açúcares de cana')",
        "insert into TB_UNIDADESRF (CODIGO, DESCRICAO) values ('0817800', 'PORTO DE SANTOS')",
        "insert into TB_RECINTO (CODIGO, DESCRICAO, ORGAO_RF) values ('8931356', 'TECON SANTOS', '0817800')",
        "insert into TB_RECINTO (CODIGO, DESCRICAO, ORGAO_RF) values ('8932755', 'EMBRAPORT', '0817800')",
        "insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, SIGLA) values (10, 'QUILOGRAMA LIQUIDO', 'KG')",
        "insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, SIGLA) values (11, 'SACA 60 KG', 'SC')",
        "insert into CLIENTES (CODIGO, NOME_RES, NOME, TIPO_PESSOA, CNPJ, TIPO_IMP, TIPO_EXP, TIPO_FAB, ENDERECO, "
        "NUMERO, BAIRRO, CIDADE, UF, CEP, TELEFONE, INSCRICAO_ESTADUAL, COD_PAIS) values "
        "(1, 'ACME', 'ACME COMÉRCIO EXTERIOR LTDA', 'J', '11222333000181', 'N', 'S', 'N', 'AVENIDA PAULISTA', "
        "'1578', 'BELA VISTA', 'SÃO PAULO', 'SP', '01310200', '11987654321', '110042490114', '105')",
        "insert into CLIENTES (CODIGO, NOME_RES, NOME, TIPO_PESSOA, CNPJ, TIPO_IMP, TIPO_EXP, TIPO_FAB) values "
        "(2, 'CAFÉ SUL', 'CAFÉ DO SUL EXPORTADORA S.A.', 'J', '12ABC34501DE35', 'N', 'S', 'N')",
        "insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, NOME_RESUMIDO, TIPO_PESSOA, CNPJ) values "
        "(1, 'CAFÉ DO SUL EXPORTADORA S.A.', 'CAFÉ SUL', 'J', '12345678000195')",
        "insert into IMPORTADOR (CODIGO_IMPORTADOR, NOME, NOME_RESUMIDO, TIPO_PESSOA) values "
        "(1, 'GREEN BEANS TRADING INC', 'GREEN BEANS', 'E')",
    };
    // The texts are decoded as UTF-8 so the accented descriptions reach the database as written.
    for (const char *s : sql)
        c.executeDirect(QString::fromUtf8(s));
}

// Creates one of every register window and hands each to camera.foto with a caption: one
// TfrmTabela per table descriptor, then the client window, then the importer, exporter and
// manufacturer variants of TfrmCadastroParte. No parent is passed to any of them.
void telas(Shell &shell, TDM &dm, Camera &camera)
{
    for (const DescritorJanela &d : descritoresJanelas())
        camera.foto(new TfrmTabela(shell, dm, d), d.titulo);
    camera.foto(new TfrmClientes(shell, dm), QStringLiteral("Cadastro de Clientes"));
    for (Registro r : {Registro::Importador, Registro::Exportador, Registro::Fabricante})
        camera.foto(new TfrmCadastroParte(shell, dm, r), QStringLiteral("Cadastro"));
}
} // namespace

// Keys are menu entry object names. The three party entries open fixed windows, and each pair from
// tabelasDoMenu maps an entry name (first) to the class name (second) that abrirTabela opens.
AcoesMenu acoesDeCadastros()
{
    AcoesMenu a;
    a.insert(QStringLiteral("Clientes1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmClientes, QStringLiteral("Cadastro de Clientes"), p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Exportadores1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmExportador, defRegistro(Registro::Exportador).titulo, p.shell(), p.dm());
    });
    a.insert(QStringLiteral("Importador1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmImportador, defRegistro(Registro::Importador).titulo, p.shell(), p.dm());
    });
    for (const auto &tabela : tabelasDoMenu()) {
        // The class name is copied into the closure, so each table action keeps its own value
        // after the loop moves on.
        const QString classe = tabela.second;
        a.insert(tabela.first, [classe](TfrmPrincipal &p) { abrirTabela(p.shell(), p.dm(), classe); });
    }
    return a;
}

Subsistema subsistemaCadastros()
{
    Subsistema s;
    s.nome = QStringLiteral("cadastros");
    s.acoes = acoesDeCadastros();
    // No menu entry opens it: the RE window's "Fabricante" label does.
    registrarJanela(QStringLiteral("TfrmFabricante"), [](Shell &shell, TDM &dm) {
        AbrirJanela(frmFabricante, defRegistro(Registro::Fabricante).titulo, shell, dm);
    });
    s.linhasExemplo = &linhasExemplo;
    s.telas = &telas;
    return s;
}

// Walks the importacoesTabela map of every subsystem and gives definirImportacoes each key with
// its file and service. A key present in two subsystems is passed twice, in list order.
void instalarImportacoesTabela(const QList<Subsistema> &subsistemas)
{
    for (const Subsistema &s : subsistemas)
        for (auto it = s.importacoesTabela.cbegin(); it != s.importacoesTabela.cend(); ++it)
            definirImportacoes(it.key(), it.value().arquivo, it.value().servico);
}

} // namespace vestra
