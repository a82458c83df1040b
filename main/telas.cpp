// vestra_telas FOLDER: opens every window of the program in turn over a
// temporary database holding a few rows, and saves a picture of each into
// FOLDER (one PNG per window, named after its class). Used by scripts/screens
// to look at the windows as a user sees them.

#include "Menu.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Aparencia.h"
#include "app/ui/TfrmAnalisadorLog.h"
#include "app/ui/TfrmConfiguracoes.h"
#include "app/ui/TfrmConfiguracoesUsuarios.h"
#include "app/ui/TfrmPesquisa.h"
#include "app/ui/TfrmPrincipal.h"
#include "due/ui/TfrmRelatorio_Periodo_DUE.h"
#include "due/ui/TfrmDUE_Calculo.h"
#include "due/ui/TfrmDUE.h"
#include "platform/Clock.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/prompts/QtPrompts.h"
#include "platform/prompts/TfrmAlerta.h"
#include "processes/ui/TfrmAberturaProcesso.h"
#include "processes/ui/TfrmExcluirProcesso.h"
#include "registers/ui/TfrmCadastroParte.h"
#include "registers/ui/TfrmClientes.h"
#include "registers/ui/TfrmTabela.h"
#include "due/core/PadraoDue.h"
#include "due/ui/TfrmDUE_Padrao.h"

#include <QLineEdit>
#include "testing/TempDatabase.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTabWidget>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <memory>

using namespace vestra;

namespace {

void linhas(db::Connection &c)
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
        "insert into CLIENTES (CODIGO, NOME_RES, NOME, TIPO_PESSOA, CNPJ, TIPO_IMP, TIPO_EXP, TIPO_FAB) values "
        "(1, 'ACME', 'ACME COMÉRCIO EXTERIOR LTDA', 'J', '11222333000181', 'N', 'S', 'N')",
        "insert into CLIENTES (CODIGO, NOME_RES, NOME, TIPO_PESSOA, CNPJ, TIPO_IMP, TIPO_EXP, TIPO_FAB) values "
        "(2, 'CAFÉ SUL', 'CAFÉ DO SUL EXPORTADORA S.A.', 'J', '12ABC34501DE35', 'N', 'S', 'N')",
        "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (2, 'EXP-0002/26', 1)",
        "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, TOTAL_CV, TOTAL_LE, TOTAL_FRETE, TOTAL_SEGURO, TOTAL_REAL, "
        "TOTAL_PESO) values (2, 1, 12600, 12500, 100, 0.3, 66780, 1800)",
        "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, VALOR_CV, VALOR_LE, "
        "VALOR_FRETE, VALOR_SEGURO, VALOR_REAL, PESO_LIQUIDO) values (2, 1, 1, 1, 4233.33, 4200, 33.33, 0.1, 22260, 600)",
        "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, VALOR_CV, VALOR_LE, "
        "VALOR_FRETE, VALOR_SEGURO, VALOR_REAL, PESO_LIQUIDO) values (2, 1, 2, 2, 4183.33, 4150, 33.33, 0.1, 22260, 600)",
        "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, VALOR_CV, VALOR_LE, "
        "VALOR_FRETE, VALOR_SEGURO, VALOR_REAL, PESO_LIQUIDO) values (2, 1, 3, 3, 4183.33, 4150, 33.33, 0.1, 22260, 600)",
        "insert into PADRAO_DUE (COD_PADRAO_DUE, CLIENTE, REFERENCIA, DECLARANTE, UNIDADE_DESPACHO, "
        "UNIDADE_DESPACHO_ALFANDEGADO, UNIDADE_EMBARQUE, UNIDADE_EMBARQUE_ALFANDEGADO, MOEDA, FORMA_EXPORTACAO, "
        "ENQUADRAMENTO_1, PAIS_DESTINO, OBSERVACOES_GERAIS) values (1, 2, 'CAFE SANTOS', 1, '0817800', 'Sim', "
        "'0817800', 'Sim', 220, '1001', '80000', 'US', 'Café verde em sacas de 60 kg')",
        "insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO, OBRIGATORIO, INICIO_VIGENCIA, "
        "APRESENTACAO, QTDE_MAXIMA) values (1, '09011110', 'ATT_0001', '01', 'Arábica', 'Sim', '2021-03-15', "
        "'Espécie do café', 2)",
        "insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO, OBRIGATORIO, INICIO_VIGENCIA, "
        "APRESENTACAO, QTDE_MAXIMA) values (2, '09011110', 'ATT_0001', '02', 'Robusta (conilon)', 'Sim', "
        "'2021-03-15', 'Espécie do café', 2)",
        "insert into TB_NCM_DESTAQUE (CODIGO, NCM, DESTAQUE, DESCRICAO) values (1, '84713019', '01', "
        "'Outros, com tela')",
    };
    for (const char *s : sql)
        c.executeDirect(QString::fromUtf8(s));
}

// A process with a DU-E of 40 items, the first with its sub-records, and a
// follow-up: the DU-E window's pages as a broker sees them at work.
void processoComDue(db::Connection &c)
{
    const char *const sql[] = {
        "insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, NOME_RESUMIDO, TIPO_PESSOA, CNPJ) values "
        "(1, 'CAFÉ DO SUL EXPORTADORA S.A.', 'CAFÉ SUL', 'J', '12345678000195')",
        "insert into IMPORTADOR (CODIGO_IMPORTADOR, NOME, NOME_RESUMIDO, TIPO_PESSOA) values "
        "(1, 'GREEN BEANS TRADING INC', 'GREEN BEANS', 'E')",
        "insert into TB_UNIDADESRF (CODIGO, DESCRICAO) values ('0817800', 'PORTO DE SANTOS')",
        "insert into TB_RECINTO (CODIGO, DESCRICAO, ORGAO_RF) values ('8931356', 'TECON SANTOS', '0817800')",
        "insert into TB_RECINTO (CODIGO, DESCRICAO, ORGAO_RF) values ('8932755', 'EMBRAPORT', '0817800')",
        "insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, SIGLA) values (10, 'QUILOGRAMA LIQUIDO', 'KG')",
        "insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, SIGLA) values (11, 'SACA 60 KG', 'SC')",
        "insert into TB_PRIORIDADE_CARGA (CODIGO, DESCRICAO) values ('1', 'Carga viva')",
        "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, DATA) values (1, 'EXP-0001/26', 2, "
        "DATE '2026-12-13')",
        "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, IMPORTADOR, UNIDADE_DESPACHO, "
        "UNIDADE_DESPACHO_ALFANDEGADO, UNIDADE_DESPACHO_RECINTO, UNIDADE_EMBARQUE, UNIDADE_EMBARQUE_ALFANDEGADO, "
        "UNIDADE_EMBARQUE_RECINTO, FORMA_EXPORTACAO, MOEDA, TIPO_DOCUMENTO_FISCAL, SITUACAO_ESPECIAL, "
        "VIA_ESPECIAL_TRANSPORTE, TOTAL_LE, TOTAL_CV, TOTAL_FRETE, TOTAL_SEGURO, TOTAL_PESO, TOTAL_PESO_BRUTO, "
        "TOTAL_REAL, TAXA, OBSERVACOES_GERAIS, CRIACAO, ALTERACAO) values (1, 1, 1, 1, '0817800', 'Sim', "
        "'8931356', '0817800', 'Sim', '8932755', '1001', 220, 1, '2002', '4001', 164000, 168500, 4000, 500, "
        "24000, 24480, 869200, 5.3, 'Café cru em grão, safra 2026. Embarque em contêineres de 20 pés.', "
        "'20261213094105', '20261213094105')",
        "insert into PROCESSO_DUE_CAPA_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_CAPA_ITEM, ENQUADRAMENTO_1, "
        "CONDICAO_VENDA, PAIS_DESTINO, COMISSAO_AGENTE_PERCENTUAL) values (1, 1, 1, '80000', 'FOB', 'US', 0)",
        "insert into PROCESSO_DUE_ACOMPANHAMENTO (PROCESSO, DUE, COD_ACOMPANHAMENTO, CANAL, NUMERO_DUE, "
        "NUMERO_RUC, SITUACAO_DUE, INDICADOR_EXIGENCIA, INDICADOR_INSPECAO, RETIFICADA, POSSUI_BLOQUEIO) values "
        "(1, 1, 1, 'VERDE', '26BR0001234567', '6BR123456780000000000000000123456', 'DESEMBARAÇADA', 'Não', "
        "'Não', 'Não', 'Não')",
        "insert into PROCESSO_DUE_EVENTO (PROCESSO, DUE, ACOMPANHAMENTO, COD_EVENTO, DATA_HORA, EVENTO, "
        "RESPONSAVEL) values (1, 1, 1, 1, '2026-12-10T09:12:00', 'Registro da DU-E', '12345678000195')",
        "insert into PROCESSO_DUE_EVENTO (PROCESSO, DUE, ACOMPANHAMENTO, COD_EVENTO, DATA_HORA, EVENTO, "
        "RESPONSAVEL) values (1, 1, 1, 2, '2026-12-11T14:40:00', 'Desembaraço', 'Receita Federal')",
    };
    for (const char *s : sql)
        c.executeDirect(QString::fromUtf8(s));
    const QString chave = QStringLiteral("3526121234567800019555001000012345100012345");
    for (int i = 1; i <= 40; ++i)
        c.executeDirect(QStringLiteral("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, "
                                       "VALOR_LE, VALOR_CV, VALOR_REAL, ITEM, QUANTIDADE_ME, QUANTIDADE_MC, "
                                       "PESO_LIQUIDO, CHAVE_NFE, ENQUADRAMENTO_1, NFE_NCM, NFE_NCM_CODIGO, "
                                       "NFE_DESCRICAO, PAIS_DESTINO, CONDICAO_VENDA, ME_COMERCIALIZACAO, "
                                       "NCM_UNIDADE_MEDIDA, PRODUTO, CFOP, NFREF_TOTAL_QTDE) values (1, 1, ?, ?, ?, "
                                       "?, ?, ?, ?, ?, ?, '80000', '09011110', 1, ?, 'US', 'FOB', 11, 10, ?, "
                                       "'7101', ?)"),
                        {i, 4100.0, 4212.5, 21730.0, i, 600.0, 10.0, 600.0, chave + QString::number(i % 10),
                         QStringLiteral("Café cru em grão, não descafeinado, tipo 2, peneira 17/18 - lote %1").arg(i),
                         QStringLiteral("CAFE-%1").arg(i, 3, 10, QLatin1Char('0')), i == 1 ? 600.0 : 0.0});
    const char *const sub[] = {
        "insert into PROCESSO_DUE_ITEM_NF_REF (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, "
        "COD_DUE_ITEM_NF_REF, ITEM, CHAVE, QTDE_MED_ESTATISTICA, NCM, CFOP) values (1, 1, 1, 1, 1, "
        "'35261198765432000110550010000045671000045678', 360, '09011110', '5501')",
        "insert into PROCESSO_DUE_ITEM_NF_REF (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, "
        "COD_DUE_ITEM_NF_REF, ITEM, CHAVE, QTDE_MED_ESTATISTICA, NCM, CFOP) values (1, 1, 1, 2, 2, "
        "'35261198765432000110550010000045671000045678', 240, '09011110', '5501')",
        "insert into PROCESSO_DUE_ITEM_DRAWBACK (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, "
        "COD_DRAWBACK, TIPO, CNPJ, NCM, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO, QUANTIDADE, "
        "VALOR_RE_COM_COBERTURA) values (1, 1, 1, 1, 'AC', '12345678000195', '09011110', '20260001234', '001', 600, "
        "4100)",
        "insert into PROCESSO_DUE_ITEM_ATRIBUTO (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, "
        "COD_ITEM_ATRIBUTO, DESCRICAO, COD_ATRIBUTO, COD_ATT, ATRIBUTO, OBRIGATORIO) values (1, 1, 1, 1, "
        "'Tipo de café', 17, 'ATT_1234', 'Arábica', 'Sim')",
    };
    for (const char *s : sub)
        c.executeDirect(QString::fromUtf8(s));
}

bool salvarFoto(QWidget *janela, const QString &pasta, const QString &nome)
{
    return janela->grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vestra"));
    configurarIdioma(app);
    if (argc < 2) {
        QTextStream(stderr) << "uso: vestra_telas PASTA\n";
        return 2;
    }
    const QString pasta = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(pasta);
    QTemporaryDir programa;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, programa.path());

    fixtures::TempDatabase base;
    {
        db::Connection c;
        c.open(base.params());
        linhas(c);
        processoComDue(c);
        c.close();
    }
    SystemClock relogio;
    QtPrompts prompts;
    TDM dm(base.params(), relogio);
    dm.abrirVisoesIniciais();
    Shell shell(prompts, relogio, programa.path() + QLatin1Char('/'), QString());
    shell.definirDM(&dm);

    int salvas = 0;
    auto foto = [&](QDialog *janela, const QString &titulo) {
        std::unique_ptr<QDialog> dono(janela);
        prepararJanela(janela, titulo);
        janela->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString nome = janela->objectName().isEmpty() ? QString::fromLatin1(janela->metaObject()->className())
                                                           : janela->objectName();
        if (janela->grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png"))))
            ++salvas;
        janela->hide();
    };

    foto(new TfrmPrincipal(shell, dm, acoesDoMenu()), QStringLiteral("Principal"));
    for (const DescritorJanela &d : descritoresJanelas())
        foto(new TfrmTabela(shell, dm, d), d.titulo);
    foto(new TfrmClientes(shell, dm), QStringLiteral("Cadastro de Clientes"));
    {
        auto *padrao = new TfrmDUE_Padrao(shell, dm);
        if (auto *referencia = padrao->findChild<QLineEdit *>(QStringLiteral("edtReferencia")))
            referencia->setText(QStringLiteral("CAFE SANTOS"));
        padrao->controlador().carregar(QStringLiteral("CAFE SANTOS"));
        foto(padrao, QStringLiteral("Cadastro Padrão da DU-E"));
    }
    for (Registro r : {Registro::Importador, Registro::Exportador, Registro::Fabricante})
        foto(new TfrmCadastroParte(shell, dm, r), QStringLiteral("Cadastro"));
    foto(new TfrmAberturaProcesso(shell, dm), QStringLiteral("Abertura de Processo"));
    foto(new TfrmExcluirProcesso(shell, dm), QStringLiteral("Excluir Processo"));
    foto(new TfrmRelatorio_Periodo_DUE(shell, dm), QStringLiteral("Relatório - Período DUE"));
    foto(new TfrmConfiguracoes(shell, dm), QStringLiteral("Configurações"));
    foto(new TfrmConfiguracoesUsuarios(shell, dm), QStringLiteral("Usuários"));
    foto(new TfrmAnalisadorLog(shell, dm), QStringLiteral("Analisador de LOG"));
    {
        // One picture per page of the DU-E window and per item sub-tab.
        auto *due = new TfrmDUE(shell, dm);
        std::unique_ptr<QDialog> dono(due);
        prepararJanela(due, QStringLiteral("DU-E"));
        due->show();
        auto mostrar = [] {
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
        };
        mostrar();
        if (salvarFoto(due, pasta, QStringLiteral("frmDUE_vazio")))
            ++salvas;
        due->carregarProcesso(QStringLiteral("EXP-0001/26"));
        auto *paginas = due->findChild<QTabWidget *>(QStringLiteral("pgcDUE"));
        auto *abasItem = due->findChild<QTabWidget *>(QStringLiteral("pgcItem"));
        for (int i = 0; paginas && i < paginas->count(); ++i) {
            paginas->setCurrentIndex(i);
            mostrar();
            if (salvarFoto(due, pasta, QStringLiteral("frmDUE_%1").arg(i)))
                ++salvas;
        }
        for (int i = 1; paginas && abasItem && i < abasItem->count(); ++i) {
            paginas->setCurrentIndex(2);
            abasItem->setCurrentIndex(i);
            mostrar();
            if (salvarFoto(due, pasta, QStringLiteral("frmDUE_2_%1").arg(i)))
                ++salvas;
        }
        due->hide();
    }
    db::CachedView *pesquisa = dm.prepararPesquisa(QStringLiteral("clientes"),
                                                   {QStringLiteral("nome_res"), QStringLiteral("cnpj"),
                                                    QStringLiteral("cpf"), QStringLiteral("codigo")},
                                                   {});
    pesquisa->open();
    foto(new TfrmPesquisa(shell, *pesquisa, 3), QStringLiteral("Pesquisar"));
    dm.cdsProcesso->close();
    dm.cdsProcesso->clearParams();
    dm.cdsProcesso->clearFilter(); // the opening window leaves its own
    dm.cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 2);
    dm.cdsProcesso->open();
    foto(new TfrmDUE_Calculo(shell, dm), QStringLiteral("Soma"));
    {
        auto *alerta = new TfrmAlerta;
        alerta->lblDescricao->setText(QStringLiteral("Importando arquivo..."));
        alerta->Gauge1->setMaximum(10);
        alerta->Gauge1->setValue(4);
        foto(alerta, QString());
    }
    QTextStream(stdout) << pasta << "\n";
    return salvas > 0 ? 0 : 1;
}
