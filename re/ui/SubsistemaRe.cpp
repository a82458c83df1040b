/*
 * Assembles the RE subsystem for the shell: its name, the menu actions keyed by entry name, a
 * routine that seeds one sample export process and a routine that photographs its windows. The
 * actions combine the table entries from acoesDeTabelasRe with the RE window, RE duplication and
 * the period report. The sample rows and the screenshots are separate functions stored as pointers
 * in the Subsistema, so the shell decides when each one runs.
 */
#include "re/ui/SubsistemaRe.h"

#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/Database.h"
#include "re/core/DuplicacaoRe.h"
#include "re/ui/AcoesTabelasRe.h"
#include "re/ui/TfrmDrawback.h"
#include "re/ui/TfrmRegistroExportacao.h"
#include "re/ui/TfrmRelatorio_Periodo_RE.h"

#include <QAction>
#include <QTabWidget>

#include <memory>

namespace vestra {

namespace {

// Kept between triggers of Cadastrar1 and passed to AbrirJanela each time.
re::TfrmRegistroExportacao *frmRegistroExportacao = nullptr;

// An RE of the sample process: a cover with its parties and payment terms,
// twelve items in three additions, a manufacturer and a drawback line.
void linhasExemplo(db::Connection &c)
{
    // Cover and additions agree: the total 168500 is 160000 with exchange cover plus 8500 without,
    // the three additions' CV values 56166.67 + 56166.67 + 56166.66 also sum to 168500, and their
    // LE values 54666.67 + 54666.67 + 54666.66 give the FOB 164000. Every row uses process 1,
    // cover 1.
    const char *const sql[] = {
        "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, ADICAO_RE_LOTE, REFERENCIA, DATA, NUM_RE, NUM_LOTE, "
        "NUM_LOTE_INTERNO, DATA_REGISTRO, EXP_CODIGO_EXPORTADOR, EXP_EXPORTADOR, EXP_CNPJ, EXP_NR_PROCESSO, "
        "ENQ_ENQUADRAMENTO_1, ENQ_ENQUADRAMENTO_1D, DESPACHO_COD, DESPACHO_DESC, EMBARQUE_COD, EMBARQUE_DESC, "
        "IMP_NOME, IMP_ENDERECO, IMP_PAIS_COD, IMP_PAIS_NOME, PAIS_COD, PAIS_DESC, INSTR_NEGOCIACAO_COD, "
        "INSTR_NEGOCIACAO_DESC, CONDICAO_VENDA_COD, CONDICAO_VENDA_DESC, PAGTOTAL_MODALIDADE_COD, "
        "PAGTOTAL_MODALIDADE_DESC, PAGTOTAL_MOEDA_COD, PAGTOTAL_MOEDA_DESC, PAGTOTAL_COM_COB_CAMBIAL, "
        "PAGTOTAL_SEM_COB_CAMBIAL, PAGTOTAL_VALOR_TOTAL, PAGTOTAL_VALOR_FOB, PAGTOTAL_TAXA_CONVERSAO, "
        "PAGTOTAL_PESO_OPCAO, PAGTOTAL_PESO_TOTAL, PAGTOTAL_FRETE_OPCAO, PAGTOTAL_FRETE_TOTAL, PAGTOTAL_SEGURO_OPCAO, "
        "PAGTOTAL_SEGURO_TOTAL, PAGTOTAL_ACRESCIMO_OPCAO, PAGTOTAL_ACRESCIMO_TOTAL, PRAZO_PAGAMENTO, COMISSAO_FORMA, "
        "COMISSAO_QTDE, ALTERACAO) values (1, 1, 'N', 'EXP-0001-001', '2026-12-10', '260012345001', '4711', 'L-26/118', "
        "'2026-12-11', 1, 'Café Exportadora Ltda', '11222333000181', 'CE-2026/77', '80000', 'Exportação normal', "
        "'0817800', 'Porto de Santos', '0817800', 'Porto de Santos', 'Coffee Importers Inc', '12 Harbor Road, Newark', "
        "'249', 'Estados Unidos', '249', 'Estados Unidos', '1', 'Carta de crédito', 'FOB', 'Free on board', '1', "
        "'Pagamento antecipado', '220', 'Dólar dos EUA', 160000, 8500, 168500, 164000, 5.3, 'Sim', 24000, 'Sim', 4000, "
        "'Sim', 500, 'Não', 0, 30, '2', 1.5, '20261211094105')",
        "insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, QTDE_ITEM, NCM, NCM_DESCRICAO, "
        "PT_VALOR_CV, PT_VALOR_LE, EXP_EXPORTADOR, EXP_CNPJ, IMP_NOME, PAIS_COD, PAIS_DESC, CONDICAO_VENDA_COD, "
        "OBS_EXP) values (1, 1, 1, 4, '09011110', 'Café não torrado, não descafeinado, em grão', 56166.67, 54666.67, "
        "'Café Exportadora Ltda', '11222333000181', 'Coffee Importers Inc', '249', 'Estados Unidos', 'FOB', "
        "'Sacas de juta de 60 kg, safra 2026')",
        "insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, QTDE_ITEM, NCM, PT_VALOR_CV, "
        "PT_VALOR_LE) values (1, 1, 2, 4, '09011110', 56166.67, 54666.67)",
        "insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, QTDE_ITEM, NCM, PT_VALOR_CV, "
        "PT_VALOR_LE) values (1, 1, 3, 4, '09011110', 56166.66, 54666.66)",
        "insert into PROCESSO_FABRICANTE (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_FABRICANTE, CNPJ, UF, PESO, QTDE, "
        "VALOR, OBS) values (1, 1, 1, 1, '11222333000181', 'MG', 8000, 8000, 56166.67, 'Fazenda Boa Vista')",
        "insert into PROCESSO_CAPA_ADICAO_DRAWBACK (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_DRAWBACK, CNPJ, NCM, "
        "VALOR_RE_COM_COBERTURA, QUANTIDADE, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO) values (1, 1, 1, 1, "
        "'11222333000181', 9011110, 12000, 2000, '20260001234', '001')",
        "insert into PROCESSO_CAPA_DRAWBACK (COD_PROCESSO, COD_CAPA, COD_DRAWBACK, CNPJ, NCM, ATO_CONCESSORIO, "
        "ITEM_ATO_CONCESSORIO, VALOR_RE_COM_COBERTURA, VALOR_RE_SEM_COBERTURA, QUANTIDADE) values (1, 1, 1, "
        "'11222333000181', 9011110, '20260001234', '1', 160000, 8500, 24000)",
        "insert into PROCESSO_CAPA_DRAWBACK_NOTA (COD_PROCESSO, COD_CAPA, COD_DRAWBACK, COD_DRAWBACK_NOTA, NUMERO, "
        "DATA, QUANTIDADE, VALOR) values (1, 1, 1, 1, '35261198765432000110550010000045671000045678', '05/12/2026', "
        "12000, 80000)",
    };
    // Run in array order, so the cover row is written before the rows that refer to it; each
    // literal is read as UTF-8 so its accents survive.
    for (const char *s : sql)
        c.executeDirect(QString::fromUtf8(s));
    // Twelve items bound positionally to the question marks: addition (i-1)/4+1 puts items 1-4 in
    // addition 1, 5-8 in 2 and 9-12 in 3, the reference pads i to three digits (i=7 gives
    // CAFE-007), and SEPARA_ADICAO carries the same group as S1 to S3.
    for (int i = 1; i <= 12; ++i)
        c.executeDirect(QStringLiteral("insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, "
                                       "REFERENCIA, DESCRICAO, NCM, NCM_DESTAQUE, NCM_DESCRICAO, NCM_UNIDADE_MEDIDA, "
                                       "PT_VALOR_CV, PT_VALOR_LE, PT_VALOR_COM_COBERTURA_CV, "
                                       "PT_VALOR_COM_COBERTURA_LE, ME_COMERCIALIZACAO, ME_COM_QUANTIDADE, "
                                       "ME_QUANTIDADE, PL_QUANTIDADE, FABRICANTE, SEPARA_ADICAO) values (1, 1, ?, ?, ?, "
                                       "?, '09011110', '00', 'Café não torrado, não descafeinado, em grão', 10, ?, ?, "
                                       "?, ?, 11, 33.33333, 2000, 2000, 1, ?)"),
                        {i, (i - 1) / 4 + 1, QStringLiteral("CAFE-%1").arg(i, 3, 10, QLatin1Char('0')),
                         QStringLiteral("Café cru em grão, arábica, tipo 2, peneira 17/18, safra 2026 - lote %1").arg(i),
                         14041.67, 13666.67, 14041.67, 13666.67, QStringLiteral("S%1").arg((i - 1) / 4 + 1)});
}

// Photographs the RE window empty, then each of its tabs with the sample process loaded, then an
// inner addition tab, the drawback window and the period report, in that order.
void telas(Shell &shell, TDM &dm, Camera &camera)
{
    auto *janela = new re::TfrmRegistroExportacao(shell, dm);
    // Owns the dialog so it is deleted on reset or whenever this function is left.
    std::unique_ptr<QDialog> dono(janela);
    prepararJanela(janela, QStringLiteral("Registro de Exportação (RE)"));
    janela->show();
    // Taken before carregarProcesso, so the first image shows the blank form.
    camera.instantaneo(janela, QStringLiteral("frmRegistroExportacao_vazio"));
    janela->carregarProcesso(QStringLiteral("EXP-0001/26"));
    auto *paginas = janela->findChild<QTabWidget *>(QStringLiteral("pgcRE"));
    // When no pgcRE tab widget is found, this loop and the nested shot below are skipped; image
    // names carry the tab index, e.g. frmRegistroExportacao_0.
    for (int i = 0; paginas && i < paginas->count(); ++i) {
        paginas->setCurrentIndex(i);
        camera.instantaneo(janela, QStringLiteral("frmRegistroExportacao_%1").arg(i));
    }
    if (paginas) {
        paginas->setCurrentIndex(2);
        // Shot with outer tab 2 showing, so the image name joins both indices as _2_1.
        if (auto *adicao = janela->findChild<QTabWidget *>(QStringLiteral("pgcAdicao"))) {
            adicao->setCurrentIndex(1);
            camera.instantaneo(janela, QStringLiteral("frmRegistroExportacao_2_1"));
        }
    }
    // The cover on screen has its drawback register, so the window asks nothing.
    camera.foto(new re::TfrmDrawback(shell, dm), QStringLiteral("Drawback"));
    // The RE window is hidden and destroyed before the period report is photographed.
    janela->hide();
    dono.reset();
    camera.foto(new re::TfrmRelatorio_Periodo_RE(shell, dm), QStringLiteral("Relatório - Período RE"));
}

} // namespace

Subsistema subsistemaRe()
{
    Subsistema s;
    s.nome = QStringLiteral("re");
    // Adds the Produtos1 and PadroRE1 entries from acoesDeTabelasRe.
    s.acoes.insert(acoesDeTabelasRe());
    s.acoes.insert(QStringLiteral("Cadastrar1"), [](TfrmPrincipal &p) {
        // The labels open the registers and the process opening through the
        // menu's own entries.
        auto entrada = [&p](const char *nome) {
            // Looks the menu item up only when the label is used, and triggers it only if it
            // exists and is enabled; nome points at a string literal, so keeping the pointer is
            // valid.
            return std::function<void()>([&p, nome] {
                if (QAction *a = p.item(QString::fromLatin1(nome)); a && a->isEnabled())
                    a->trigger();
            });
        };
        // Positional: opening, exporters, importer, clients, then a manufacturer callback that
        // opens TfrmFabricante by its registered name instead of through a menu entry.
        re::JanelasCadastroRe janelas{entrada("Abertura1"), entrada("Exportadores1"), entrada("Importador1"),
                                      entrada("Clientes1"),
                                      [&p] { abrirJanelaRegistrada(QStringLiteral("TfrmFabricante"), p.shell(), p.dm()); }};
        AbrirJanela(frmRegistroExportacao, QStringLiteral("Registro de Exportação (RE)"), p.shell(), p.dm(),
                    std::move(janelas));
    });
    s.acoes.insert(QStringLiteral("DuplicarRE1"), [](TfrmPrincipal &p) {
        // Duplication runs on the data module with the shell's prompts and searcher; no window
        // pointer is kept for it here.
        re::duplicarRe(p.dm(), p.shell().prompts(), pesquisadorDe(p.shell()));
    });
    s.acoes.insert(QStringLiteral("Porperodo1"),
                   [](TfrmPrincipal &p) { re::abrirRelatorioPeriodoRe(p.shell(), p.dm()); });
    // Stored as plain function pointers, which the shell calls later.
    s.linhasExemplo = &linhasExemplo;
    s.telas = &telas;
    return s;
}

} // namespace vestra
