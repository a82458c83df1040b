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
        "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (1, 'EXP-0001/26', 1)",
        "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, TOTAL_CV, TOTAL_LE, TOTAL_FRETE, TOTAL_SEGURO, TOTAL_REAL, "
        "TOTAL_PESO) values (1, 1, 12600, 12500, 100, 0.3, 66780, 1800)",
        "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, VALOR_CV, VALOR_LE, "
        "VALOR_FRETE, VALOR_SEGURO, VALOR_REAL, PESO_LIQUIDO) values (1, 1, 1, 1, 4233.33, 4200, 33.33, 0.1, 22260, 600)",
        "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, VALOR_CV, VALOR_LE, "
        "VALOR_FRETE, VALOR_SEGURO, VALOR_REAL, PESO_LIQUIDO) values (1, 1, 2, 2, 4183.33, 4150, 33.33, 0.1, 22260, 600)",
        "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, VALOR_CV, VALOR_LE, "
        "VALOR_FRETE, VALOR_SEGURO, VALOR_REAL, PESO_LIQUIDO) values (1, 1, 3, 3, 4183.33, 4150, 33.33, 0.1, 22260, 600)",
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
    db::CachedView *pesquisa = dm.prepararPesquisa(QStringLiteral("clientes"),
                                                   {QStringLiteral("nome_res"), QStringLiteral("cnpj"),
                                                    QStringLiteral("cpf"), QStringLiteral("codigo")},
                                                   {});
    pesquisa->open();
    foto(new TfrmPesquisa(shell, *pesquisa, 3), QStringLiteral("Pesquisar"));
    dm.cdsProcesso->close();
    dm.cdsProcesso->clearParams();
    dm.cdsProcesso->clearFilter(); // the opening window leaves its own
    dm.cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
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
