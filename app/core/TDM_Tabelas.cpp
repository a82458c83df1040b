// The data module's views of the code tables.

#include "app/core/TDM.h"

namespace vestra {

using db::CachedView;

void TDM::criarVisoesTabelas()
{
    auto s = [](const char *texto) { return QString::fromLatin1(texto); };

    cdsEstProd = criarVisao(s("TB_ESTADOS"), s("select * from TB_ESTADOS"));
    cdsFin = criarVisao(s("TB_FINALIDADE"), s("select * from TB_FINALIDADE order by CODIGO"));
    cdsPais = criarVisao(s("TB_PAISES"), s("select * from TB_PAISES order by CODIGO"));
    cdsRF = criarVisao(s("TB_UNIDADESRF"), s("select * from TB_UNIDADESRF order by CODIGO"));
    cdsCondVenda = criarVisao(s("TB_INCOTERMS"), s("select * from TB_INCOTERMS order by CODIGO"));
    cdsModalidade = criarVisao(s("TB_MODALIDADE"), s("select * from TB_MODALIDADE order by CODIGO"));
    cdsNCM = criarVisao(s("TB_NCM"), s("select * from TB_NCM order by NCM"));
    cdsMoeda = criarVisao(s("TB_MOEDA"), s("select * from TB_MOEDA order by CODIGO"));
    cdsUnidadeNCM = criarVisao(s("TB_UNIDADE_MEDIDA"), s("select * from TB_UNIDADE_MEDIDA order by CODIGO"));
    cdsEnquadramento = criarVisao(s("TB_ENQUADRAMENTO"), s("select * from TB_ENQUADRAMENTO order by CODIGO"));
    cdsUF = criarVisao(s("TB_UF"), s("select * from TB_UF order by CODIGO"));
    cdsInstrumento = criarVisao(s("TB_INSTRUMENTONEGOCIACAO"), s("select * from TB_INSTRUMENTONEGOCIACAO order by CODIGO"));
    cdsNaladi = criarVisao(s("TB_NALADI"), s("select * from TB_NALADI order by NALADI"));
    cdsViaTransporte = criarVisao(s("VIA"), s("select * from VIA"));
    cdsNavio = criarVisao(s("NAVIO"), s("select * from NAVIO order by CODIGO"));
    cdsEspecie = criarVisao(s("TB_ESPECIE"), s("select * from TB_ESPECIE"));
    cdsDocumentoInstrutivo = criarVisao(s("DOCUMENTO_INSTRUTIVO"), s("select * from DOCUMENTO_INSTRUTIVO"));
    cdsCFOP = criarVisao(s("CFOP"), s("select * from CFOP"));
    cdsCFOP_Enquadramento = criarVisao(s("CFOP_ENQUADRAMENTO"), s("select * from CFOP_ENQUADRAMENTO where CFOP = :CFOP"));
    cdsRecinto = criarVisao(s("TB_RECINTO"), s("select * from TB_RECINTO"));
    cdsNCM_Atributo = criarVisao(s("TB_NCM_ATRIBUTO"), s("select * from TB_NCM_ATRIBUTO"));
    cdsNCM_Destaque = criarVisao(s("TB_NCM_DESTAQUE"), s("select * from TB_NCM_DESTAQUE"));

    cdsCFOP_Enquadramento->setMaster(cdsCFOP, QString(), {{s("CFOP"), s("CFOP")}});
    cdsCFOP_Enquadramento->setLookupSource(s("EXPORTADOR_DESC"), cdsExportador);
    cdsCFOP_Enquadramento->setLookupSource(s("ENQUADRAMENTO_DESC"), cdsEnquadramento);

    // An edit in any code table reaches the database when it is posted, so
    // that nothing waits in memory for the program's end.
    for (CachedView *v : {cdsEstProd, cdsFin, cdsPais, cdsRF, cdsCondVenda, cdsModalidade, cdsNCM, cdsMoeda,
                          cdsUnidadeNCM, cdsEnquadramento, cdsUF, cdsInstrumento, cdsNaladi, cdsViaTransporte,
                          cdsNavio, cdsEspecie, cdsDocumentoInstrutivo, cdsCFOP, cdsRecinto, cdsNCM_Atributo,
                          cdsNCM_Destaque})
        gravarAoExcluir(v);

    chaveAoInserir(cdsNaladi, s("CODIGO"));
    chaveAoInserir(cdsNCM, s("CODIGO"));
    chaveAoInserir(cdsNavio, s("CODIGO"));
    chaveAoInserir(cdsDocumentoInstrutivo, s("CODIGO"));
    chaveAoInserir(cdsNCM_Atributo, s("CODIGO"));
    chaveAoInserir(cdsNCM_Destaque, s("CODIGO"));

    // A unit keeps the code typed for it; an empty, zero or negative code
    // takes the next one when the row is posted.
    cdsUnidadeNCM->setKeyRule(s("CODIGO"));
    cdsUnidadeNCM->beforePost.add([](CachedView &v) {
        const QVariant codigo = v.value(QStringLiteral("CODIGO"));
        if (!codigo.isValid() || codigo.isNull() || codigo.toInt() <= 0)
            v.assignKey();
    });

    // A link's row is keyed when it is first posted. Adding or removing one
    // puts the CFOP row into editing; when nothing of the CFOP itself changed
    // it goes back to browsing once the link is written.
    chaveAoGravarNovo(cdsCFOP_Enquadramento, s("COD_CFOP_ENQUADRAMENTO"));
    auto gravarVinculo = [this](CachedView &v) {
        v.applyUpdates();
        if (cdsCFOP->state() == CachedView::State::Editing && !cdsCFOP->isModified())
            cdsCFOP->cancel();
    };
    cdsCFOP_Enquadramento->afterPost.add(gravarVinculo);
    cdsCFOP_Enquadramento->afterDelete.add(gravarVinculo);

    // Opened at start in the data module's order, each after the view it
    // follows there.
    auto depois = [this](CachedView *anterior, std::initializer_list<CachedView *> visoes) {
        abrirNoInicioDepois(anterior, visoes);
    };
    depois(cdsImportador, {cdsEstProd, cdsFin});
    depois(cdsClientes, {cdsPais, cdsRF, cdsCondVenda, cdsModalidade, cdsNCM, cdsMoeda, cdsUnidadeNCM, cdsEnquadramento});
    depois(cdsExportador, {cdsUF, cdsInstrumento});
    depois(cdsConfiguracao, {cdsNaladi, cdsViaTransporte});
    depois(cdsUsuario, {cdsNavio});
    depois(cdsSiscomex, {cdsEspecie, cdsDocumentoInstrutivo});
    depois(cdsDespachante, {cdsCFOP, cdsRecinto});
    depois(cdsUsuarioPermissao, {cdsNCM_Atributo, cdsNCM_Destaque});
}

} // namespace vestra
