#include "re/core/VisoesRe.h"

#include "app/core/ArvoreProcesso.h"
#include "app/core/ParteDados.h"
#include "app/core/TDM.h"

namespace vestra::re {

using db::CachedView;

namespace {

const RegistroParteDados registro(20, &criarVisoesRe);

QString s(const char *texto)
{
    return QString::fromLatin1(texto);
}

// The six unit values of an item or a catalogue product: the totals CV and
// LE per commercial unit, per statistical unit and per kilogram.
void calcularValoresUnitarios(CachedView &v)
{
    const struct {
        const char *campo, *total, *quantidade;
    } valores[] = {
        {"ME_COM_VALOR_CV", "PT_VALOR_CV", "ME_COM_QUANTIDADE"},
        {"ME_VALOR_CV", "PT_VALOR_CV", "ME_QUANTIDADE"},
        {"PL_VALOR_CV", "PT_VALOR_CV", "PL_QUANTIDADE"},
        {"ME_COM_VALOR_LE", "PT_VALOR_LE", "ME_COM_QUANTIDADE"},
        {"ME_VALOR_LE", "PT_VALOR_LE", "ME_QUANTIDADE"},
        {"PL_VALOR_LE", "PT_VALOR_LE", "PL_QUANTIDADE"},
    };
    for (const auto &u : valores) {
        const int total = v.fieldIndex(s(u.total));
        const int quantidade = v.fieldIndex(s(u.quantidade));
        v.setCalculation(s(u.campo), [total, quantidade](const CachedView &view, const db::Row &r) {
            return valorUnitario(view.rowValue(r, total), view.rowValue(r, quantidade));
        });
    }
}

// A new cover: nothing apportioned, no enquadramento time limit.
void padroesCapa(CachedView &capa)
{
    const QString nao = QStringLiteral("Não");
    capa.setValue(s("PAGTOTAL_PESO_OPCAO"), nao);
    capa.setValue(s("PAGTOTAL_FRETE_TOTAL"), 0.0);
    capa.setValue(s("PAGTOTAL_FRETE_OPCAO"), nao);
    capa.setValue(s("PAGTOTAL_SEGURO_TOTAL"), 0.0);
    capa.setValue(s("PAGTOTAL_SEGURO_OPCAO"), nao);
    capa.setValue(s("PAGTOTAL_ACRESCIMO_TOTAL"), 0.0);
    capa.setValue(s("PAGTOTAL_ACRESCIMO_OPCAO"), nao);
    capa.setValue(s("ENQ_DATA_LIMITE"), QVariant());
}

} // namespace

QVariant valorUnitario(const QVariant &total, const QVariant &quantidade)
{
    if (total.isNull() || quantidade.isNull())
        return {};
    const double t = total.toDouble();
    const double q = quantidade.toDouble();
    if (t == 0 || q == 0)
        return {};
    return t / q;
}

void criarVisoesRe(TDM &dm)
{
    VisoesRe &re = visoesRe(dm);
    auto nivel = [&](const char *tabela, CachedView *pai, const char *campoAninhado, const Vinculo &vinculo,
                     const char *chave, bool chaveNaTabela = false) {
        return criarNivel(dm, {s(tabela), pai, s(campoAninhado), vinculo, s(chave), chaveNaTabela});
    };

    const Vinculo daCapa{{s("COD_PROCESSO"), s("COD_PROCESSO")}, {s("COD_CAPA"), s("COD_CAPA")}};
    const Vinculo daAdicao{{s("COD_PROCESSO"), s("COD_PROCESSO")},
                           {s("COD_CAPA"), s("COD_CAPA")},
                           {s("COD_ADICAO"), s("COD_ADICAO")}};
    const Vinculo doDrawback{{s("COD_PROCESSO"), s("COD_PROCESSO")},
                             {s("COD_CAPA"), s("COD_CAPA")},
                             {s("COD_DRAWBACK"), s("COD_DRAWBACK")}};

    re.cdsProcesso_Capa =
        nivel("PROCESSO_CAPA", dm.cdsProcesso, "sqlProcesso_Capa", {{s("COD_PROCESSO"), s("COD_PROCESSO")}}, "COD_CAPA");
    CachedView *capa = re.cdsProcesso_Capa;
    re.cdsProcesso_Capa_Item = nivel("PROCESSO_CAPA_ITEM", capa, "sqlProcesso_Capa_Item", daCapa, "COD_ITEM");
    re.cdsProcesso_Capa_Adicao = nivel("PROCESSO_CAPA_ADICAO", capa, "sqlProcesso_Capa_Adicao", daCapa, "COD_ADICAO");
    // The cover's drawback lines and their invoices are written back at each
    // post like every other level, so a second new line never repeats the
    // first one's key and both are there when the process is read again.
    re.cdsProcesso_Capa_Drawback =
        nivel("PROCESSO_CAPA_DRAWBACK", capa, "sqlProcesso_Capa_Drawback", daCapa, "COD_DRAWBACK");
    re.cdsProcesso_Capa_Drawback_Nota = nivel("PROCESSO_CAPA_DRAWBACK_NOTA", re.cdsProcesso_Capa_Drawback,
                                              "sqlProcesso_Capa_Drawback_Nota", doDrawback, "COD_DRAWBACK_NOTA");
    CachedView *adicao = re.cdsProcesso_Capa_Adicao;
    re.cdsProcesso_Capa_Adicao_DB =
        nivel("PROCESSO_CAPA_ADICAO_DRAWBACK", adicao, "sqlProcesso_Capa_Adicao_DB", daAdicao, "COD_DRAWBACK");
    // Manufacturer and CCPTC lines are numbered over the whole table.
    re.cdsProcesso_Fabricante =
        nivel("PROCESSO_FABRICANTE", adicao, "sqlProcesso_Fabricante", daAdicao, "COD_FABRICANTE", true);
    re.cdsProcesso_CCPTC = nivel("PROCESSO_CCPTC", adicao, "sqlProcesso_CCPTC", daAdicao, "COD_CCPTC", true);

    capa->onNewRecord.add(&padroesCapa);

    CachedView *item = re.cdsProcesso_Capa_Item;
    calcularValoresUnitarios(*item);
    item->setLookupSource(s("FABRICANTE_CNPJ"), dm.cdsFabricante);
    item->setLookupSource(s("FABRICANTE_CPF"), dm.cdsFabricante);

    // Templates: by name, client or exporter; the key when first posted.
    re.cdsPadrao_RE_Capa = dm.criarVisao(
        s("PADRAO_RE_CAPA"), s("select * from PADRAO_RE_CAPA where REFERENCIA = :NUM_REFERENCIA or "
                               "CLIENTE = :NUM_CLIENTE or EXPORTADOR = :NUM_EXPORTADOR order by COD_PADRAO_RE_CAPA"));
    CachedView *padrao = re.cdsPadrao_RE_Capa;
    padrao->onNewRecord.add([&dm](CachedView &v) { v.setValue(s("CRIACAO"), dm.relogio().stamp()); });
    dm.carimbarAlteracao(padrao);
    dm.chaveAoGravarNovo(padrao, s("COD_PADRAO_RE_CAPA"));
    dm.gravarAoExcluir(padrao);

    // The product catalogue: the key as soon as a row is made.
    re.cdsProdutos = dm.criarVisao(s("PRODUTOS"), s("select * from PRODUTOS order by COD_PRODUTOS"));
    dm.chaveAoInserir(re.cdsProdutos, s("COD_PRODUTOS"));
    dm.gravarAoExcluir(re.cdsProdutos);
    calcularValoresUnitarios(*re.cdsProdutos);
}

} // namespace vestra::re
