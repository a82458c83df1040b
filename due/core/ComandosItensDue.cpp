#include "due/core/ComandosItensDue.h"

#include "app/core/TDM.h"
#include "due/core/RateioDue.h"
#include "due/core/VisoesDue.h"

namespace vestra::due {

namespace {

using Executar = std::function<ResultadoComandoItens(ContextoItensDue &, const SelecaoItens &)>;

// Captions are UTF-8 literals, accents and & mnemonic markers included, converted one by one in
// order.
QStringList caminho(std::initializer_list<const char *> partes)
{
    QStringList r;
    for (const char *p : partes)
        r << QString::fromUtf8(p);
    return r;
}

// Adapts a command that uses the grid selection: its bool becomes alterou, and no new selection is
// proposed.
Executar comSelecao(bool (*f)(ContextoItensDue &, const SelecaoItens &))
{
    return [f](ContextoItensDue &c, const SelecaoItens &s) { return ResultadoComandoItens{f(c, s), {}}; };
}

// Adapts a command that ignores the selection; the selection passed in is dropped.
Executar semSelecao(bool (*f)(ContextoItensDue &))
{
    return [f](ContextoItensDue &c, const SelecaoItens &) { return ResultadoComandoItens{f(c), {}}; };
}

QVector<ComandoItensDue> montar()
{
    QVector<ComandoItensDue> r;
    const MenuItensDue opcoes = MenuItensDue::Opcoes;
    for (const Rateio &rt : rateios()) {
        // The lambda keeps the rateio by its address, not as a copy.
        const Rateio *p = &rt;
        r.append({opcoes, QStringList{QStringLiteral("Rateios")} + rt.menu,
                  [p](ContextoItensDue &c, const SelecaoItens &s) { return ResultadoComandoItens{ratear(c, *p, s), {}}; }});
    }
    r.append({opcoes, caminho({"Outras opções", "Incluir Texto/Descrição complementar"}), comSelecao(&incluirTextoComplementar)});
    r.append({opcoes, caminho({"Outras opções", "Remover Chave&NFE"}), semSelecao(&removerChaveNFe)});
    r.append({opcoes, caminho({"Outras opções", "Remover &Atributo"}), semSelecao(&removerAtributos)});
    r.append({opcoes, caminho({"Outras opções", "Remover todos os &itens"}), semSelecao(&removerTodosItens)});
    r.append({opcoes, caminho({"Outras opções", "Refazer &Capa-Item"}), comSelecao(&refazerCapaItem)});
    r.append({opcoes, caminho({"Outras opções", "Refazer Peso Líquido"}), comSelecao(&refazerPesoLiquido)});
    r.append({opcoes, caminho({"Outras opções", "Recalcular valores com nova taxa"}), comSelecao(&recalcularComNovaTaxa)});
    r.append({opcoes, caminho({"Outras opções", "Reorganizar Itens"}), semSelecao(&reorganizarItens)});
    // The selection commands report alterou as false and give the rows to mark instead.
    r.append({opcoes, caminho({"Outras opções", "&Selecionar todos itens"}), [](ContextoItensDue &c, const SelecaoItens &) {
                  return ResultadoComandoItens{false, selecionarTodos(*visoesDue(c.dm).cdsProcesso_DUE_Item)};
              }});
    r.append({opcoes, caminho({"Outras opções", "Selecionar todos itens com peso zerado"}),
              [](ContextoItensDue &c, const SelecaoItens &) {
                  return ResultadoComandoItens{false, selecionarPesoZerado(*visoesDue(c.dm).cdsProcesso_DUE_Item)};
              }});
    // The sub-record menus, captioned as their descriptions say.
    for (const due::SubRegistroDue tipo : due::subRegistrosDue()) {
        const QString submenu = due::subRegistroDue(tipo).titulo;
        const QString outras = QStringLiteral("Outras opções");
        // NF complementar and NF referenciada get no "Completo" entry, only the
        // delete-in-all-items entry.
        if (tipo != due::SubRegistroDue::NfComplementar && tipo != due::SubRegistroDue::NfReferenciada)
            r.append({opcoes, QStringList{outras, submenu, QStringLiteral("Completo")},
                      [tipo](ContextoItensDue &c, const SelecaoItens &sel) {
                          return ResultadoComandoItens{preencherCompleto(c, tipo, sel), {}};
                      }});
        // The Drawback caption differs from the others by one word, and the menu shows it as
        // written.
        const QString apagar = tipo == due::SubRegistroDue::Drawback ? QStringLiteral("Apaga em todos os itens")
                                                                    : QStringLiteral("Apagar em todos os itens");
        r.append({opcoes, QStringList{outras, submenu, apagar}, [tipo](ContextoItensDue &c, const SelecaoItens &) {
                      return ResultadoComandoItens{apagarEmTodosItens(c, tipo), {}};
                  }});
    }
    const MenuItensDue grade = MenuItensDue::GradeTodos;
    for (const auto &[legenda, filtro] : {std::pair{"Por NCM", FiltroItens::PorNCM},
                                          std::pair{"Por Chave NFe", FiltroItens::PorChaveNFe},
                                          std::pair{"Por Produto", FiltroItens::PorProduto}}) {
        // The pair's value is copied into a plain variable, which the lambda captures by value.
        const FiltroItens f = filtro;
        r.append({grade, caminho({"Filtrar", legenda}), [f](ContextoItensDue &c, const SelecaoItens &) {
                      return ResultadoComandoItens{filtrarItens(c, f), {}};
                  }});
    }
    r.append({grade, caminho({"Filtrar", "Cancelar filtro"}), semSelecao(&cancelarFiltro)});
    return r;
}

} // namespace

const QVector<ComandoItensDue> &comandosItensDue()
{
    // The table is built on the first call only; later calls return the same table, so the
    // commands and their captured data keep stable addresses.
    static const QVector<ComandoItensDue> lista = montar();
    return lista;
}

} // namespace vestra::due
