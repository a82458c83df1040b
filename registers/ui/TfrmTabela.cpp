/*
 * Describes and runs the generic code-table windows, such as countries, currencies, NCM and CFOP.
 * montarDescritores builds one DescritorJanela per window class, naming the TDM view, the edits in
 * tab order, the grid columns, the search and the import mode. abrirTabela finds the descriptor by
 * class name and opens a TfrmTabela on it. montar then lays out the tool bar, the record bar, a
 * form bound to the view's current row, the grid and any extra panel. Imports from files or web
 * services that other subsystems supply are kept per class in a static map filled by
 * definirImportacoes. montar reads that map when the window is built, so registration must come
 * first.
 */
#include "registers/ui/TfrmTabela.h"

#include "registers/core/ImportacaoTabela.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/core/Usuarios.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/Direitos.h"
#include "app/ui/Grade.h"
#include "app/ui/ListaConsulta.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <stdexcept>

namespace vestra {

using State = db::CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// The column name is taken as Latin-1 and the caption as UTF-8, and the field is a plain text edit
// unless told otherwise.
CampoJanela campo(const char *nome, const char *rotulo, TipoCampo tipo = TipoCampo::Texto)
{
    return {QString::fromLatin1(nome), QString::fromUtf8(rotulo), tipo};
}

// A drop-down field whose choices come from the TDM view that `fonte` points to.
CampoJanela lista(const char *nome, const char *rotulo, db::CachedView *TDM::*fonte)
{
    CampoJanela c = campo(nome, rotulo, TipoCampo::Lista);
    c.fonte = fonte;
    return c;
}

// Builds the search request as {source, columns, choices, returned column}, plus the column the
// result is located in, which defaults to the returned one. For example,
// pesquisa("CFOP,DESCRICAO", "CFOP order by CFOP", 2, "CFOP") returns a CFOP and then locates it
// in CFOP.
PesquisaJanela pesquisa(const char *colunas, const char *de, int escolhas, const char *retorno,
                        const char *posicionar = nullptr)
{
    return {{QString::fromLatin1(de), QString::fromLatin1(colunas), escolhas, QString::fromLatin1(retorno)},
            QString::fromLatin1(posicionar ? posicionar : retorno)};
}

// Called once, through the static in descritoresJanelas. Each table starts from `simples`, which
// gives CODIGO and DESCRICAO edits and grid columns, and then adds to or replaces those parts.
QVector<DescritorJanela> montarDescritores()
{
    const CampoJanela codigo = campo("CODIGO", "Código"), descricao = campo("DESCRICAO", "Descrição");
    const QVector<ColunaJanela> codigoDescricao{{u"CODIGO"_s, u"Codigo"_s}, {u"DESCRICAO"_s, u"Descrição"_s}};
    const QVector<ColunaJanela> codigoDescricaoAcento{{u"CODIGO"_s, u"Código"_s}, {u"DESCRICAO"_s, u"Descrição"_s}};
    // The lambda holds `codigo`, `descricao` and `codigoDescricao` by reference, so it is only
    // used inside this function.
    auto simples = [&](const char *classe, const char *titulo, const char *registro, db::CachedView *TDM::*visao,
                       PesquisaJanela p) {
        DescritorJanela d;
        d.classe = QString::fromLatin1(classe);
        d.titulo = QString::fromUtf8(titulo);
        d.registro = QString::fromLatin1(registro);
        d.visao = visao;
        d.campos = {codigo, descricao};
        d.colunas = codigoDescricao;
        d.pesquisa = std::move(p);
        return d;
    };

    QVector<DescritorJanela> r;

    DescritorJanela paises = simples("TfrmPaises", "Tabela: Paises", "PAISES", &TDM::cdsPais,
                                     pesquisa("CODIGO,DESCRICAO", "TB_PAISES order by CODIGO", 2, "CODIGO"));
    paises.campos << campo("SIGLA", "Sigla");
    paises.colunas << ColunaJanela{u"SIGLA"_s, u"Sigla"_s};
    r << paises;

    DescritorJanela estados = simples("TfrmEstados", "Tabela: Estados", "ESTADOS", &TDM::cdsUF,
                                      pesquisa("CODIGO,DESCRICAO", "TB_UF order by CODIGO", 2, "CODIGO"));
    // States get no web-service import button.
    estados.importarWS = false;
    r << estados;

    r << simples("TfrmIncoterms", "Tabela: Incoterms", "INCOTERMS", &TDM::cdsCondVenda,
                 pesquisa("CODIGO,DESCRICAO", "TB_INCOTERMS order by CODIGO", 2, "CODIGO"));
    r << simples("TfrmModTrans", "Tabela: Modalidade de Transação", "MODALIDADE_TRANSACAO", &TDM::cdsModalidade,
                 pesquisa("CODIGO,DESCRICAO", "TB_MODALIDADE order by CODIGO", 2, "CODIGO"));

    DescritorJanela moeda = simples("TfrmMoeda", "Tabela: Moeda Comercial", "MOEDA", &TDM::cdsMoeda,
                                    pesquisa("codigo, descricao", "TB_MOEDA order by codigo", 2, "CODIGO"));
    moeda.campos << campo("SIMBOLO", "Símbolo");
    moeda.colunas << ColunaJanela{u"SIMBOLO"_s, u"Símbolo"_s};
    r << moeda;

    DescritorJanela naladi = simples("TfrmCodNALADI", "Tabela: Naladi", "NALADI", &TDM::cdsNaladi,
                                     pesquisa("NALADI,DESCRICAO,CODIGO", "TB_NALADI order by NALADI", 2, "CODIGO"));
    // The code edit becomes NALADI. CODIGO is still searched and returned, but it has no edit or
    // grid column.
    naladi.campos = {campo("NALADI", "Naladi"), descricao};
    naladi.colunas = {{u"NALADI"_s, u"Naladi"_s}, {u"DESCRICAO"_s, u"Descrição"_s}};
    r << naladi;

    DescritorJanela ncm = simples("TfrmCodNCM", "Tabela: NCM", "NCM", &TDM::cdsNCM,
                                  pesquisa("NCM, NCM_DESTAQUE, DESCRICAO, CODIGO", "TB_NCM order by NCM,NCM_DESTAQUE",
                                           3, "CODIGO"));
    // List order is tab order. The measurement unit is a drop-down of cdsUnidadeNCM, not a typed
    // code.
    ncm.campos = {campo("NCM", "NCM"), descricao, lista("UNIDADE_MEDIDA", "Unid. Medida", &TDM::cdsUnidadeNCM),
                  campo("NCM_DESTAQUE", "Destaque"), campo("NALADI", "Naladi")};
    ncm.colunas = {{u"NCM"_s, u"NCM"_s}, {u"NCM_DESTAQUE"_s, u"Destaque"_s}, {u"DESCRICAO"_s, u"Descrição"_s},
                   {u"NALADI"_s, u"Naladi"_s}, {u"UNIDADE_MEDIDA"_s, u"Unid. Medida"_s}};
    // SemAcao shows the "Importar" button but leaves it disabled, whatever definirImportacoes
    // registered.
    ncm.importacao = ImportacaoJanela::SemAcao;
    ncm.textoImportar = u"Importar"_s;
    // On "Editar" the cursor goes to the widget named "dbNCM".
    ncm.focoAoEditar = u"NCM"_s;
    r << ncm;

    // "Importar" here fills the table from the Siscomex tables database.
    DescritorJanela unidade = simples("TfrmUnidadeMedida", "Tabela: Unidade de Medida Estatistica",
                                      "UNID_MEDIDA_ESTATISTICA", &TDM::cdsUnidadeNCM,
                                      pesquisa("CODIGO,DESCRICAO", "TB_UNIDADE_MEDIDA order by CODIGO", 2, "CODIGO"));
    unidade.campos << campo("SIGLA", "Sigla");
    unidade.colunas << ColunaJanela{u"SIGLA"_s, u"Sigla"_s};
    unidade.importacao = ImportacaoJanela::SemAcao;
    // Adds the conversion check box and its group below the edits; see montarConversao.
    unidade.extra = ExtraJanela::ConversaoUnidade;
    r << unidade;

    r << simples("TfrmEnquadramento", "Tabela: Enquadramento de Operações", "ENQUADRAMENTO", &TDM::cdsEnquadramento,
                 pesquisa("codigo, descricao", "TB_ENQUADRAMENTO order by codigo", 2, "CODIGO"));
    r << simples("TfrmInstrNeg", "Tabela: Instrumento de Negociação", "INSTRUMENTO_NEGOCIACAO", &TDM::cdsInstrumento,
                 pesquisa("codigo, descricao", "TB_INSTRUMENTONEGOCIACAO order by codigo", 2, "CODIGO"));
    // The rights list names no register of its own for the Receita units;
    // their menu entry goes with the recintos.
    r << simples("TfrmUniDesEmb", "Tabela: Unidade de Despacho/Embarque", "RECINTO", &TDM::cdsRF,
                 pesquisa("CODIGO,DESCRICAO", "TB_UNIDADESRF order by CODIGO", 2, "CODIGO"));

    DescritorJanela recinto = simples("TfrmRecinto", "Tabela: Recinto", "RECINTO", &TDM::cdsRecinto,
                                      pesquisa("CODIGO,DESCRICAO", "TB_RECINTO order by CODIGO", 2, "CODIGO"));
    // ORGAO_RF is bound twice: as a typed code, and as a caption-less drop-down of cdsRF. Both
    // follow the same column of the current row.
    recinto.campos << campo("ORGAO_RF", "Orgão RF") << lista("ORGAO_RF", "", &TDM::cdsRF);
    recinto.colunas << ColunaJanela{u"ORGAO_RF"_s, u"Orgão RF"_s};
    // Recintos makes importar call importarRecintos instead of a file descriptor.
    recinto.importacao = ImportacaoJanela::Recintos;
    r << recinto;

    DescritorJanela especie = simples("TfrmEspecie", "Tabela: Especie", "ESPECIE", &TDM::cdsEspecie,
                                      pesquisa("CODIGO,DESCRICAO", "TB_ESPECIE order by CODIGO", 2, "CODIGO"));
    // Same columns as `simples`, but with the accented "Código" heading.
    especie.colunas = codigoDescricaoAcento;
    r << especie;

    DescritorJanela via = simples("TfrmVia", "Tabela Vias de Transporte", "VIA DE TRANSPORTE", &TDM::cdsViaTransporte,
                                  pesquisa("CODIGO,DESCRICAO", "VIA order by CODIGO", 2, "CODIGO"));
    via.colunas = codigoDescricaoAcento;
    r << via;

    DescritorJanela documento = simples("TfrmDocumentoInstrutivo", "Tabela: Documento Instrutivo",
                                        "DOCUMENTO_INSTRUTIVO", &TDM::cdsDocumentoInstrutivo,
                                        pesquisa("CODIGO,DESCRICAO", "DOCUMENTO_INSTRUTIVO order by CODIGO", 2, "CODIGO"));
    documento.colunas = codigoDescricaoAcento;
    r << documento;

    DescritorJanela cfop = simples("TfrmCFOP", "Tabela: Enquadramento de Operações", "CFOP", &TDM::cdsCFOP,
                                   pesquisa("CFOP,DESCRICAO", "CFOP order by CFOP", 2, "CFOP"));
    cfop.campos = {campo("CFOP", "CFOP", TipoCampo::Mascara), descricao};
    cfop.colunas = {{u"CFOP"_s, u"CFOP"_s}, {u"DESCRICAO"_s, u"Descrição"_s}};
    // CFOP has neither import button. Its extra panel lists the CFOP's links to enquadramentos.
    cfop.importacao = ImportacaoJanela::Nenhuma;
    cfop.importarWS = false;
    cfop.extra = ExtraJanela::EnquadramentosCFOP;
    r << cfop;

    DescritorJanela textos = simples("TfrmTextos", "Cadastro de Texto(s)", "TEXTOS", &TDM::cdsTexto,
                                     pesquisa("REFERENCIA, DESCRICAO_RESUMIDA, DESCRICAO, COD_TEXTO",
                                              "TB_TEXTO order by DESCRICAO_RESUMIDA", 3, "COD_TEXTO"));
    // The captions' "&" marks keyboard mnemonics; each label is the buddy of its field, so the
    // mnemonic moves the focus there.
    textos.textoPesquisar = u"PESQUISAR"_s;
    textos.campos = {campo("REFERENCIA", "&Referência"), campo("DESCRICAO_RESUMIDA", "D&escrição Resumida"),
                     campo("DESCRICAO", "&Descrição", TipoCampo::Memo)};
    textos.colunas = {{u"REFERENCIA"_s, u"Referência"_s}, {u"DESCRICAO_RESUMIDA"_s, u"Resumida"_s},
                      {u"DESCRICAO"_s, u"Descrição"_s}};
    textos.importacao = ImportacaoJanela::Nenhuma;
    textos.importarWS = false;
    r << textos;

    DescritorJanela atributo = simples("TfrmNCM_Atributo", "Tabela: NCM Atributo", "", &TDM::cdsNCM_Atributo,
                                       pesquisa("NCM, ATRIBUTO, DESCRICAO, CODIGO", "TB_NCM_ATRIBUTO", 3, "CODIGO"));
    atributo.campos = {campo("NCM", "NCM"), descricao, campo("COD_ATT", "Cód. ATT"), campo("ATRIBUTO", "Atributo")};
    atributo.colunas = {{u"NCM"_s, u"NCM"_s},
                        {u"ATRIBUTO"_s, u"Atributo"_s},
                        {u"COD_ATT"_s, u"Cód. ATT"_s},
                        {u"DESCRICAO"_s, u"Descrição"_s},
                        {u"OBRIGATORIO"_s, u"Obrigatório"_s},
                        {u"APRESENTACAO"_s, u"Apresentação"_s},
                        {u"INICIO_VIGENCIA"_s, u"Vigência"_s},
                        {u"QTDE_MAXIMA"_s, u"Quantidade Máx de Atribrutos"_s}};
    // Externa enables "Importar" only when definirImportacoes registered a file action for
    // TfrmNCM_Atributo. The grid shows more columns than the form edits.
    atributo.importacao = ImportacaoJanela::Externa;
    atributo.textoImportarWS = u"&Importar WS"_s;
    r << atributo;

    DescritorJanela destaque = simples("TfrmNCM_Destaque", "Tabela: NCM Destaque", "", &TDM::cdsNCM_Destaque,
                                       pesquisa("NCM, DESTAQUE, DESCRICAO, CODIGO", "TB_NCM_DESTAQUE", 3, "CODIGO"));
    destaque.campos = {campo("NCM", "NCM"), descricao, campo("DESTAQUE", "Destaque")};
    destaque.colunas = {{u"NCM"_s, u"NCM"_s}, {u"DESTAQUE"_s, u"Destaque"_s}, {u"DESCRICAO"_s, u"Descrição"_s}};
    // The web-service button is enabled only when a service action is registered for this class.
    destaque.textoImportarWS = u"&Importar WS"_s;
    r << destaque;
    return r;
}

// The two actions another subsystem registers for one window class. Either may be empty, and
// montar tests each before enabling its button.
struct ImportacoesExternas {
    AcaoTabela arquivo;
    AcaoTabela servico;
};

// A function-local static, built on first use, so registrations made from other files during
// start-up find it ready.
std::map<QString, ImportacoesExternas> &importacoesExternas()
{
    static std::map<QString, ImportacoesExternas> m;
    return m;
}

// Auto-default is turned off so that Enter in an edit of the dialog does not press the button.
QPushButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

// Keys as the database compares them: fixed-length texts padded, case ignored.
QString chaveTexto(const QVariant &v)
{
    // For example, "ab  " and "AB" both give "AB".
    QString s = v.toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s.toUpper();
}

// Scans every row of the view, comparing after chaveTexto on both sides. A code "12" therefore
// matches a stored "12  ".
bool existe(const db::CachedView &visao, const QString &campo, const QString &valor)
{
    const int f = visao.fieldIndex(campo);
    for (const db::RowPtr &linha : visao.allRows())
        if (chaveTexto(visao.rowValue(*linha, f)) == chaveTexto(valor))
            return true;
    return false;
}

// An edit with the column's edit mask ("9.9999;0;_"): the literals are shown
// and, with a "0" in the mask's second part, not stored.
void ligarCampoMascara(QLineEdit *edit, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    // For "9.9999;0;_" the parts are "9.9999", "0" and "_", so the input mask becomes "9.9999;_".
    // The blank character is the first character of the third part, "_" when that part is absent.
    // The "0" in the second part turns guardarLiterais off.
    const QStringList partes = visao.field(campo).editMask.split(QLatin1Char(';'));
    edit->setInputMask(partes.value(0) + QLatin1Char(';') + partes.value(2, u"_"_s).left(1));
    const bool guardarLiterais = partes.value(1) != QLatin1String("0");
    // The value stored from the edit's own typing is not shown back: that
    // would move the cursor away from where the user types.
    auto gravando = std::make_shared<bool>(false);
    auto mostrar = [edit, &visao, campo, gravando] {
        // The row is not shown back while this edit is storing, nor while the focused edit holds
        // typing not yet stored.
        if (*gravando || (edit->hasFocus() && edit->isModified()))
            return;
        const QString valor = temLinha(visao) ? visao.text(campo) : QString();
        edit->setText(valor);
        // An empty masked edit takes typing from its first position.
        if (valor.isEmpty())
            edit->setCursorPosition(0);
        edit->setModified(false);
    };
    // The Marca guard clears the flag when gravar returns or throws. Its initialiser sets the flag
    // to true and binds the reference in one step.
    auto gravar = [edit, &visao, campo, guardarLiterais, gravando] {
        struct Marca {
            bool &ativa;
            ~Marca() { ativa = false; }
        } marca{*gravando = true};
        // After garantirEdicao, a view still browsing or closed stores nothing. The typed text
        // then stays in the edit.
        garantirEdicao(visao);
        if (visao.state() == State::Browsing || !visao.isOpen())
            return;
        QString valor = edit->text();
        // Every mask character that is not a mask code counts as a literal and is removed. With
        // the mask "9.9999" and the text "1.2345", the '.' is dropped and "12345" is stored.
        if (!guardarLiterais) {
            // The mask's literals are shown, not stored.
            const QString mascara = edit->inputMask().section(QLatin1Char(';'), 0, 0);
            for (QChar c : mascara)
                if (!QStringLiteral("AaNnXx90Dd#HhBb<>!\\").contains(c))
                    valor.remove(c);
            valor = valor.trimmed();
        }
        // An edit left empty stores null, not an empty string.
        visao.setValue(campo, valor.isEmpty() ? QVariant() : QVariant(valor));
        edit->setModified(false);
    };
    // Each keystroke is stored at once. A failure here is not shown while typing; the edit stays
    // modified so that editingFinished tries again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, gravar] {
        try {
            gravar();
        } catch (const std::exception &) {
            edit->setModified(true); // reported on leaving the edit
        }
    });
    // On leaving the edit, a value still modified is stored again through executarAcao with the
    // window's prompts.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, gravar, &prompts] {
        if (edit->isModified())
            executarAcao(prompts, gravar);
    });
    acompanharLinha(edit, visao, mostrar);
}

// Radio buttons whose ids are the values of an integer column.
void ligarOpcoes(QButtonGroup *grupo, db::CachedView &visao, const QString &campo, Prompts &prompts)
{
    // The checked button is the one whose id equals the column's value. A null or unknown value
    // unchecks all of them. Exclusivity is switched off for that, since an exclusive group keeps
    // one button checked. The group's signals are blocked while this runs.
    auto mostrar = [grupo, &visao, campo] {
        const QVariant v = temLinha(visao) ? visao.value(campo) : QVariant();
        QAbstractButton *b = v.isValid() && !v.isNull() ? grupo->button(v.toInt()) : nullptr;
        const QSignalBlocker bloqueio(grupo);
        if (b) {
            b->setChecked(true);
            return;
        }
        grupo->setExclusive(false);
        for (QAbstractButton *o : grupo->buttons())
            o->setChecked(false);
        grupo->setExclusive(true);
    };
    acompanharLinha(grupo, visao, mostrar);
    // The clicked id is the stored value. In montarConversao, "Multiplicar" stores 0 and "Dividir"
    // 1.
    QObject::connect(grupo, &QButtonGroup::idClicked, grupo, [&visao, campo, &prompts](int id) {
        executarAcao(prompts, [&] {
            garantirEdicao(visao);
            if (visao.state() != State::Browsing)
                visao.setValue(campo, id);
        });
    });
}

// A multi-line edit that takes no more than `limite` characters.
void limitarTexto(QPlainTextEdit *edit, int limite)
{
    // Text past `limite` is cut off after each change. With a limit of 100, pasting 120 characters
    // deletes characters 100 to 119. That deletion fires textChanged again, which then returns
    // early.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limite] {
        const QString t = edit->toPlainText();
        if (t.size() <= limite)
            return;
        QTextCursor c(edit->document());
        c.setPosition(limite);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        edit->moveCursor(QTextCursor::End);
    });
}

} // namespace

// Built on the first call and shared by every window afterwards.
const QVector<DescritorJanela> &descritoresJanelas()
{
    static const QVector<DescritorJanela> d = montarDescritores();
    return d;
}

// A linear search by class name. An unknown name throws std::out_of_range carrying that name.
const DescritorJanela &descritorJanela(const QString &classe)
{
    for (const DescritorJanela &d : descritoresJanelas())
        if (d.classe == classe)
            return d;
    throw std::out_of_range(("Janela desconhecida: " + classe).toStdString());
}

// Replaces any pair registered earlier for the class. Windows of that class already built keep the
// buttons they were given.
void definirImportacoes(const QString &classe, AcaoTabela arquivo, AcaoTabela servico)
{
    importacoesExternas()[classe] = {std::move(arquivo), std::move(servico)};
}

// Pairs a menu entry's object name with a window class, in menu order. Each class listed has a
// descriptor in montarDescritores.
const QList<QPair<QString, QString>> &tabelasDoMenu()
{
    static const QList<QPair<QString, QString>> m = {
        {u"Paises1"_s, u"TfrmPaises"_s},
        {u"Estados1"_s, u"TfrmEstados"_s},
        {u"Incoterms"_s, u"TfrmIncoterms"_s},
        {u"ModalidadedeTransacao"_s, u"TfrmModTrans"_s},
        {u"Moeda"_s, u"TfrmMoeda"_s},
        {u"NALADI"_s, u"TfrmCodNALADI"_s},
        {u"NCM"_s, u"TfrmCodNCM"_s},
        {u"UnidMedida1"_s, u"TfrmUnidadeMedida"_s},
        {u"Enquadramento"_s, u"TfrmEnquadramento"_s},
        {u"InstrumentodeNegociao"_s, u"TfrmInstrNeg"_s},
        {u"UnidReceitaFederalRecinto"_s, u"TfrmUniDesEmb"_s},
        {u"Recinto1"_s, u"TfrmRecinto"_s},
        {u"Especie1"_s, u"TfrmEspecie"_s},
        {u"Via1"_s, u"TfrmVia"_s},
        {u"DocumentoInstrutivo1"_s, u"TfrmDocumentoInstrutivo"_s},
        {u"CFOP1"_s, u"TfrmCFOP"_s},
        {u"Textos"_s, u"TfrmTextos"_s},
        {u"NCMAtributo1"_s, u"TfrmNCM_Atributo"_s},
        {u"NCMDestaque1"_s, u"TfrmNCM_Destaque"_s},
    };
    return m;
}

// The view is opened before montar, because building the edits reads its field definitions and
// binds to its rows.
TfrmTabela::TfrmTabela(Shell &shell, TDM &dm, const DescritorJanela &descritor, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_d(descritor), m_visao(*(dm.*descritor.visao))
{
    setObjectName(m_d.classe);
    if (!m_visao.isOpen())
        m_visao.open();
    montar();
}

void TfrmTabela::montar()
{
    Prompts &prompts = m_shell.prompts();
    auto *layout = new QVBoxLayout(this);

    // Tool bar.
    auto *barra = new QHBoxLayout;
    m_pesquisar = botao(this, "btnPesquisar", m_d.textoPesquisar);
    barra->addWidget(m_pesquisar);
    conectar(m_pesquisar, prompts, [this] { pesquisar(); });
    // The import button is left out for Nenhuma. It is shown but disabled for SemAcao, and for
    // Externa when no file action is registered.
    if (m_d.importacao != ImportacaoJanela::Nenhuma) {
        m_importar = botao(this, "btnImportar", m_d.textoImportar);
        barra->addWidget(m_importar);
        const auto externa = importacoesExternas().find(m_d.classe);
        const bool semAcao = m_d.importacao == ImportacaoJanela::SemAcao
                             || (m_d.importacao == ImportacaoJanela::Externa
                                 && (externa == importacoesExternas().end() || !externa->second.arquivo));
        if (semAcao)
            m_importar->setEnabled(false);
        else
            conectar(m_importar, prompts, [this] { importar(); });
    }
    if (m_d.importarWS) {
        // Filled from a web service where a subsystem gives the import;
        // the others wait for the table service.
        auto *ws = botao(this, "btnImportarWS", m_d.textoImportarWS);
        const auto externa = importacoesExternas().find(m_d.classe);
        if (externa != importacoesExternas().end() && externa->second.servico)
            conectar(ws, prompts, [this] { importarServico(); });
        else
            ws->setEnabled(false);
        barra->addWidget(ws);
    }
    barra->addStretch();
    m_barra = new BarraRegistro(m_visao, prompts, this);
    m_barra->setObjectName(u"barraRegistro"_s);
    m_barra->protegerJanela(this);
    using E = BarraRegistro::Estilo;
    m_barra->adicionar(AcaoRegistro::Anterior, "btnAnterior", u"Registro anterior"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Proximo, "btnProximo", u"Próximo registro"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Inserir, "btnInserir", u"Inserir"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Editar, "btnEditar", u"Editar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Salvar, "btnSalvar", u"Salvar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Cancelar, "btnCancelar", u"Cancelar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Excluir, "btnDeletar", u"Deletar"_s, E::Ferramenta);
    // "Editar" goes through editar, which also moves the focus to focoAoEditar.
    m_barra->aoAcionar(AcaoRegistro::Editar, [this] { editar(); });
    barra->addWidget(m_barra);
    layout->addLayout(barra);

    // Edits, in tab order.
    auto *form = new QFormLayout;
    // Widgets are named "db" plus the column, or "dbl" for drop-downs. editar looks up "db" plus
    // focoAoEditar, so that focus only reaches non-list fields.
    for (const CampoJanela &c : m_d.campos) {
        QWidget *w = nullptr;
        switch (c.tipo) {
        case TipoCampo::Texto: {
            auto *e = new QLineEdit(this);
            e->setObjectName(u"db"_s + c.campo);
            const db::FieldDef &f = m_visao.field(c.campo);
            // The length limit applies only to text columns with a positive size; other types
            // accept any length.
            if ((f.type == db::FieldType::Text || f.type == db::FieldType::FixedText) && f.size > 0)
                e->setMaxLength(f.size);
            ligarCampo(e, m_visao, c.campo, prompts);
            w = e;
            break;
        }
        case TipoCampo::Mascara: {
            auto *e = new QLineEdit(this);
            e->setObjectName(u"db"_s + c.campo);
            ligarCampoMascara(e, m_visao, c.campo, prompts);
            w = e;
            break;
        }
        case TipoCampo::Memo: {
            auto *e = new QPlainTextEdit(this);
            e->setObjectName(u"db"_s + c.campo);
            limitarTexto(e, m_visao.field(c.campo).size);
            ligarCampo(e, m_visao, c.campo, prompts);
            // With Tab changing focus, Tab leaves the memo instead of typing a tab into it.
            e->setTabChangesFocus(true);
            w = e;
            break;
        }
        case TipoCampo::Lista: {
            auto *l = new QComboBox(this);
            l->setObjectName(u"dbl"_s + c.campo);
            ligarListaConsulta(l, m_visao, c.campo, *(m_dm.*c.fonte), c.chaveFonte, c.descricaoFonte, prompts);
            w = l;
            break;
        }
        }
        // A field with no caption takes a label-less row under the previous one, as with the
        // recinto's ORGAO_RF drop-down.
        if (c.rotulo.isEmpty()) {
            form->addRow(QString(), w);
        } else {
            auto *rotulo = new QLabel(c.rotulo, this);
            rotulo->setBuddy(w);
            form->addRow(rotulo, w);
        }
    }
    if (m_d.extra == ExtraJanela::ConversaoUnidade)
        montarConversao(form);
    layout->addLayout(form);

    auto *grade = new QTableView(this);
    grade->setObjectName(u"dbgTabela"_s);
    ligarGrade(grade, m_visao);
    ligarColunas(grade, m_d.colunas);
    layout->addWidget(grade, 1);

    if (m_d.extra == ExtraJanela::EnquadramentosCFOP)
        montarEnquadramentos(layout);

    m_barra->aplicarDireitos(m_shell, m_d.registro, m_pesquisar);
    // Importing deletes every row and inserts new ones.
    if (m_importar && m_shell.dm() && m_shell.dm()->cdsUsuario && m_shell.dm()->cdsUsuario->recordCount() > 0) {
        const Direitos d = direitosDoRegistro(m_dm.conexao(),
                                              m_shell.dm()->cdsUsuario->value(u"CODIGO"_s).toInt(), m_d.registro);
        if (!d.inserir || !d.excluir)
            m_importar->setVisible(false);
    }

    resize(900, 560); // room for a code, its description and the other columns
}

// CONVERSAO is stored as "Sim" or "Não" through the check box. OPERACAO and BASE are stored as
// button ids, and FATOR as typed text.
void TfrmTabela::montarConversao(QFormLayout *form)
{
    Prompts &prompts = m_shell.prompts();
    auto *caixa = new QCheckBox(u"Conversão"_s, this);
    caixa->setObjectName(u"dbCONVERSAO"_s);
    ligarCampo(caixa, m_visao, u"CONVERSAO"_s, prompts, u"Sim"_s, u"Não"_s);
    form->addRow(QString(), caixa);

    m_conversao = new QGroupBox(u" Conversão p/ Medida Estatística "_s, this);
    m_conversao->setObjectName(u"gbConversao"_s);
    auto *g = new QFormLayout(m_conversao);
    auto opcoes = [&](const char *nome, const char *titulo, std::initializer_list<std::pair<const char *, const char *>> botoes) {
        auto *caixaOpcoes = new QGroupBox(QString::fromUtf8(titulo), m_conversao);
        caixaOpcoes->setObjectName(QString::fromLatin1(nome));
        auto *h = new QHBoxLayout(caixaOpcoes);
        auto *grupo = new QButtonGroup(caixaOpcoes);
        int id = 0;
        // Ids follow list order from 0, so Quantidade is 0 and Peso Líquido is 1 in BASE.
        for (const auto &[objeto, texto] : botoes) {
            auto *rb = new QRadioButton(QString::fromUtf8(texto), caixaOpcoes);
            rb->setObjectName(QString::fromLatin1(objeto));
            grupo->addButton(rb, id++);
            h->addWidget(rb);
        }
        g->addRow(caixaOpcoes);
        return grupo;
    };
    ligarOpcoes(opcoes("rgOPERACAO", "Operação", {{"rbMultiplicar", "Multiplicar"}, {"rbDividir", "Dividir"}}),
                m_visao, u"OPERACAO"_s, prompts);
    ligarOpcoes(opcoes("rgBASE", "Base", {{"rbQuantidade", "Quantidade"}, {"rbPesoLiquido", "Peso Líquido"}}),
                m_visao, u"BASE"_s, prompts);
    auto *fator = new QLineEdit(m_conversao);
    fator->setObjectName(u"dbFATOR"_s);
    ligarCampo(fator, m_visao, u"FATOR"_s, prompts);
    g->addRow(u"Fator"_s, fator);
    form->addRow(m_conversao);

    // The group is open exactly while the box is ticked; its values stay.
    auto atualizar = [this, caixa] { m_conversao->setEnabled(caixa->isChecked()); };
    // Both ticking the box and moving to another row update the group's enabled state.
    connect(caixa, &QCheckBox::toggled, this, atualizar);
    acompanharLinha(this, m_visao, atualizar);
}

// Links between CFOPs and enquadramentos live in cdsCFOP_Enquadramento, opened here if needed.
// Their grid shows the exporter, the CFOP and the enquadramento.
void TfrmTabela::montarEnquadramentos(QVBoxLayout *layout)
{
    Prompts &prompts = m_shell.prompts();
    db::CachedView &vinculos = *m_dm.cdsCFOP_Enquadramento;
    if (!vinculos.isOpen())
        vinculos.open();
    auto *grupo = new QGroupBox(u" Enquadramento "_s, this);
    grupo->setObjectName(u"gbEnquadramento"_s);
    auto *v = new QVBoxLayout(grupo);
    auto *botoes = new QHBoxLayout;
    auto *incluir = botao(grupo, "btnIncluirEnquadramento", u"Incluir Enquadramento"_s);
    auto *excluir = botao(grupo, "btnExcluirEnquadramento", u"Excluir Enquadramento"_s);
    botoes->addWidget(incluir);
    botoes->addWidget(excluir);
    botoes->addStretch();
    v->addLayout(botoes);
    auto *grade = new QTableView(grupo);
    grade->setObjectName(u"dbgEnquadramento"_s);
    ligarGrade(grade, vinculos);
    ligarColunas(grade, {{u"EXPORTADOR_DESC"_s, u"Exportador"_s}, {u"CFOP"_s, u"CFOP"_s},
                         {u"ENQUADRAMENTO"_s, u"Enquadramento"_s}});
    v->addWidget(grade);
    layout->addWidget(grupo, 1);
    conectar(incluir, prompts, [this] { incluirEnquadramento(); });
    conectar(excluir, prompts, [this] { excluirEnquadramento(); });
}

// Hides every model column, then shows the listed ones and moves each to visual position i, its
// place in the list. A name the model lacks is skipped. The cast needs a db::ViewModel set on the
// grid by ligarGrade.
void TfrmTabela::ligarColunas(QTableView *grade, const QVector<ColunaJanela> &colunas)
{
    auto *modelo = static_cast<db::ViewModel *>(grade->model());
    for (int c = 0; c < modelo->columnCount(); ++c)
        grade->setColumnHidden(c, true);
    for (int i = 0; i < colunas.size(); ++i) {
        const int c = modelo->columnOf(colunas[i].campo);
        if (c < 0)
            continue;
        modelo->setHeaderData(c, Qt::Horizontal, colunas[i].titulo);
        grade->setColumnHidden(c, false);
        QHeaderView *h = grade->horizontalHeader();
        h->moveSection(h->visualIndex(c), i);
    }
    ajustarColunas(grade);
}

// Nothing happens without search columns, or when the search returns empty. Otherwise the view
// moves to the row whose `posicionar` column holds the result.
void TfrmTabela::pesquisar()
{
    const PesquisaJanela &p = m_d.pesquisa;
    if (p.pedido.colunas.isEmpty())
        return;
    const QString valor = Pesquisar(m_shell, p.pedido);
    if (!valor.isEmpty())
        m_visao.locate(p.posicionar, valor);
}

// Dispatches on the import mode. Externa uses the registered file action, found because the button
// is connected only when one exists. Any other mode uses the class's file descriptor from
// ImportacaoTabela, and a class without one throws.
void TfrmTabela::importar()
{
    if (m_d.importacao == ImportacaoJanela::Recintos) {
        importarRecintos(m_shell.prompts(), m_visao);
        return;
    }
    if (m_d.importacao == ImportacaoJanela::Externa) {
        importacoesExternas().at(m_d.classe).arquivo(m_shell, m_dm, m_visao);
        return;
    }
    const DescritorImportacao *d = descritorImportacao(m_d.classe);
    if (!d)
        throw std::logic_error("Janela sem importação de arquivo");
    importarArquivo(m_shell.prompts(), m_visao, *d, m_shell.pastaPrograma());
}

// Reached only through the web-service button, which is connected only when a service action is
// registered, so at() finds it.
void TfrmTabela::importarServico()
{
    importacoesExternas().at(m_d.classe).servico(m_shell, m_dm, m_visao);
}

void TfrmTabela::editar()
{
    m_visao.edit();
    if (m_d.focoAoEditar.isEmpty())
        return;
    if (auto *w = findChild<QWidget *>(u"db"_s + m_d.focoAoEditar))
        w->setFocus();
}

// Needs a current CFOP, and any pending edit of it is posted first. The user then picks an
// enquadramento and an exporter by search, and each must exist in its view. With no valid
// exporter, the user may link to all exporters, stored as EXPORTADOR 0. Declining, or having no
// valid enquadramento, appends nothing.
void TfrmTabela::incluirEnquadramento()
{
    db::CachedView &cfop = *m_dm.cdsCFOP;
    if (cfop.recordCount() == 0)
        return;
    // The CFOP being typed is saved first: its links refer to it.
    if (cfop.state() != State::Browsing)
        cfop.post();

    const QString enquadramento = Pesquisar(m_shell, {u"TB_ENQUADRAMENTO order by CODIGO"_s, u"CODIGO, DESCRICAO"_s, 2,
                                                       u"CODIGO"_s});
    const bool temEnquadramento = !enquadramento.isEmpty()
                                  && existe(*m_dm.cdsEnquadramento, u"CODIGO"_s, enquadramento);
    QString exportador = Pesquisar(m_shell, {u"EXPORTADOR order by CODIGO"_s, u"NOME, CNPJ,CODIGO_EXPORTADOR"_s, 2,
                                              u"CODIGO_EXPORTADOR"_s});
    bool temExportador = !exportador.isEmpty() && existe(*m_dm.cdsExportador, u"CODIGO_EXPORTADOR"_s, exportador);
    // The default button is "Não", so Enter keeps the exporter missing and no link is added.
    if (!temExportador
        && m_shell.prompts().mensagem(Icone::Aviso, u"Atenção"_s, u"Deseja vincular a todos exportadores?"_s,
                                      BotaoSim | BotaoNao, BotaoNao)
               == BotaoSim) {
        exportador = u"0"_s;
        temExportador = true;
    }
    if (!temEnquadramento || !temExportador)
        return;

    db::CachedView &v = *m_dm.cdsCFOP_Enquadramento;
    v.append();
    v.setValue(u"EXPORTADOR"_s, exportador.toInt());
    v.setValue(u"CFOP"_s, cfop.value(u"CFOP"_s));
    // The code is trimmed and made an integer, so "123 " becomes 123. Text that is not a number
    // becomes 0.
    v.setValue(u"ENQUADRAMENTO"_s, enquadramento.trimmed().toInt());
    v.post();
}

// With no link rows nothing is asked. Otherwise the current link is removed after a "Sim"; the
// default is "Não".
void TfrmTabela::excluirEnquadramento()
{
    db::CachedView &v = *m_dm.cdsCFOP_Enquadramento;
    if (v.recordCount() == 0)
        return;
    if (m_shell.prompts().mensagem(Icone::Aviso, u"Atenção"_s, u"Deseja realmente excluir?"_s, BotaoSim | BotaoNao,
                                   BotaoNao)
        == BotaoSim)
        v.remove();
}

// An unknown class throws in descritorJanela before any map entry is made. On the first opening,
// abertas[classe] creates a null pointer, which AbrirJanela receives by reference.
void abrirTabela(Shell &shell, TDM &dm, const QString &classe)
{
    // One window variable per class, as the launcher wants.
    static std::map<QString, TfrmTabela *> abertas;
    const DescritorJanela &d = descritorJanela(classe);
    AbrirJanela(abertas[classe], d.titulo, shell, dm, d);
}

} // namespace vestra
