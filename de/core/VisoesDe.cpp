/*
 * Builds the DE part's seven cached views beneath the process view, each level made by criarNivel
 * from its table, its parent view, a nested field name, the key columns shared with the parent and
 * its own key column. A file-scope RegistroParteDados object hands criarVisoesDe to the data
 * module, so the views get built without any caller naming this file. Each child takes its
 * parent's pointer, so the DE view must be created before its children, and the complementary
 * information view before its proceedings.
 */
#include "de/core/VisoesDe.h"

#include "app/core/ArvoreProcesso.h"
#include "app/core/ParteDados.h"
#include "app/core/TDM.h"

namespace vestra::de {

using db::CachedView;

namespace {

const RegistroParteDados registro(30, &criarVisoesDe);

// Every name passed here is plain ASCII, so Latin-1 conversion keeps it unchanged.
QString s(const char *texto)
{
    return QString::fromLatin1(texto);
}

} // namespace

void criarVisoesDe(TDM &dm)
{
    VisoesDe &de = visoesDe(dm);
    auto nivel = [&](const char *tabela, CachedView *pai, const char *campoAninhado, const Vinculo &vinculo,
                     const char *chave) {
        return criarNivel(dm, {s(tabela), pai, s(campoAninhado), vinculo, s(chave)});
    };
    // daDe ties a child row to the current DE by process and DE keys. daInfo adds the
    // complementary information key for the third level.
    const Vinculo daDe{{s("COD_PROCESSO"), s("COD_PROCESSO")}, {s("COD_DDE"), s("COD_DDE")}};
    const Vinculo daInfo{{s("COD_PROCESSO"), s("COD_PROCESSO")},
                         {s("COD_DDE"), s("COD_DDE")},
                         {s("COD_INFO_COMPL"), s("COD_INFO_COMPL")}};

    // The first level is tied to the process by COD_PROCESSO alone.
    de.cdsProcesso_DDE =
        nivel("PROCESSO_DDE", dm.cdsProcesso, "sqlProcesso_DDE", {{s("COD_PROCESSO"), s("COD_PROCESSO")}}, "COD_DDE");
    CachedView *dde = de.cdsProcesso_DDE;
    de.cdsProcesso_DDE_Estab_NF = nivel("PROCESSO_DDE_ESTAB_NF", dde, "sqlProcesso_DDE_Estab_NF", daDe, "COD_NF");
    de.cdsProcesso_DDE_Volume = nivel("PROCESSO_DDE_VOLUME", dde, "sqlProcesso_DDE_Volume", daDe, "COD_VOLUME");
    de.cdsProcesso_DDE_RE = nivel("PROCESSO_DDE_RE", dde, "sqlProcesso_DDE_RE", daDe, "COD_RE");
    de.cdsProcesso_DDE_Outros_Docs =
        nivel("PROCESSO_DDE_OUTROS_DOCS", dde, "sqlProcesso_DDE_Outros_Docs", daDe, "COD_OUTROS_DOCS");
    de.cdsProcesso_DDE_Info_Compl =
        nivel("PROCESSO_DDE_INFO_COMPL", dde, "sqlProcesso_DDE_Info_Compl", daDe, "COD_INFO_COMPL");
    de.cdsProcesso_DDE_Info_Compl_Proc = nivel("PROCESSO_DDE_INFO_COMPL_PROC", de.cdsProcesso_DDE_Info_Compl,
                                               "sqlProcesso_DDE_Info_Compl_Proc", daInfo, "COD_INFO_COMPL_PROC");
    // Runs after the view exists, and gives its TIPO_DESCRICAO field a lookup in the
    // instructive-document view.
    de.cdsProcesso_DDE_Outros_Docs->setLookupSource(s("TIPO_DESCRICAO"), dm.cdsDocumentoInstrutivo);
}

} // namespace vestra::de
