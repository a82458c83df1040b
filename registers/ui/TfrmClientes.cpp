/*
 * Builds the clients register's description and opens the party window with it. janelaClientes
 * fills a JanelaParte with the form's rows, the two button rows, the search and the insert, save
 * and import hooks. TfrmClientes only passes that description to TfrmCadastroParte, which lays out
 * and wires the window from it.
 */
#include "registers/ui/TfrmClientes.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "platform/prompts/Prompts.h"
#include "registers/core/Partes.h"

namespace vestra {

JanelaParte janelaClientes()
{
    using S = QString;
    using A = AcaoRegistro;
    using Tipo = CampoParte::Tipo;
    JanelaParte j;
    j.nome = S("frmClientes");
    j.paginas = S("pgcClientes");
    j.direitos = S("CLIENTE");
    j.consultaCnpj = true;
    j.primeiroNome = "dbNomeRes";
    j.focarAoEditar = true;
    // Each inner list is one form row. Each cell is aggregate-initialised in CampoParte's member
    // order: caption, object name, column, type, form columns, uppercase, size limit, mask, code
    // table. For example, "Cod Pais" is an uppercase text edit one column wide, held to 3
    // characters. "Nome do Pais" is a drop-down of cdsPais bound to the same COD_PAIS column, so
    // both cells show one stored value.
    j.linhas = {
        {{S("Cod."), "dbCodigo", S("CODIGO"), Tipo::Leitura},
         {S("Referencia"), "dbReferencia", S("REFERENCIA"), Tipo::Leitura, 3}},
        {{S("Nome Resumido"), "dbNomeRes", S("NOME_RES"), Tipo::Texto, 5}},
        {{S("Nome"), "dbNome", S("NOME"), Tipo::Texto, 5, true}},
        {{S("Endereço"), "dbEndereco", S("ENDERECO")},
         {S("Número"), "dbNumero", S("NUMERO"), Tipo::Texto, 1, true},
         {S("Complemento"), "dbComplemento", S("COMPLEMENTO")}},
        {{S("Bairro"), "dbBairro", S("BAIRRO")}, {S("Cidade"), "dbCidade", S("CIDADE"), Tipo::Texto, 3}},
        {{S("UF"), "dbUF", S("UF")}, {S("CEP"), "dbCEP", S("CEP"), Tipo::Mascara}},
        {{S("Contato"), "dbContato", S("CONTATO")},
         {S("Telefone"), "dbTelefone", S("TELEFONE"), Tipo::Mascara},
         {S("Procuração"), "dbProcuracao", S("VENCTO_PROCURACAO"), Tipo::Data}},
        {{S("CNPJ / CPF"), "dbCNPJ", S("CNPJ"), Tipo::Identificador},
         {S("Inscrição Estadual"), "dbInscricaoEstadual", S("INSCRICAO_ESTADUAL")},
         {S("Inscrição Municipal / RG"), "dbInscricaoMunicipal", S("INSCRICAO_MUNICIPAL_RG")}},
        {{S("Cod Pais"), "dbCodPais", S("COD_PAIS"), Tipo::Texto, 1, true, 3},
         {S("Nome do Pais"), "cbNomePais", S("COD_PAIS"), Tipo::Lista, 3, false, 0, {}, &TDM::cdsPais}},
        {{S("E-mail"), "dbEmail", S("EMAIL")}, {S("Site"), "dbSite", S("SITE"), Tipo::Texto, 3}},
        {{S(), "rgTipoPessoa", S("TIPO_PESSOA"), Tipo::TipoPessoa, 3}, {S(), "gbTipo", S(), Tipo::Marcas, 3}},
    };
    j.topo = {botaoRegistro(A::Inserir, "btnInserir", "&Inserir"), botaoRegistro(A::Editar, "btnEditar", "E&ditar"),
              botaoRegistro(A::Salvar, "btnGravar", "&Gravar"), botaoRegistro(A::Cancelar, "btnCancelar", "&Cancelar"),
              botaoRegistro(A::Excluir, "btnExcluir", "E&xcluir")};
    // The search and import buttons carry A::Primeiro only to fill the acao member, which is read
    // for Registro buttons alone. No exit button is listed here; its caption comes from
    // legendaSair.
    j.baixo = {botaoRegistro(A::Primeiro, "btnPrimeiro", "&Primeiro"),
               botaoRegistro(A::Anterior, "btnAnterior", "&Anterior"),
               botaoRegistro(A::Proximo, "btnProximo", "P&roximo"),
               botaoRegistro(A::Ultimo, "btnUltimo", "&Ultimo"),
               {BotaoParte::Tipo::Pesquisar, A::Primeiro, "btnPesquisar", S("P&esquisar")},
               {BotaoParte::Tipo::Importar, A::Primeiro, "btnImportarCSV", S("I&mportar CSV")}};
    j.legendaSair = S("Sai&r");
    j.perguntaExcluir = S("Deseja excluir esse cliente?");
    // Fields are given in PedidoPesquisa's order: source, column list, number of choices and the
    // returned column. The code it returns is then located in the CODIGO column named by chave.
    j.pesquisa = {S("clientes"), S("nome_res, cnpj, cpf, codigo, referencia"), 4, S("codigo")};
    j.chave = S("CODIGO");
    j.tamanho = QSize(760, 460);
    j.visao = [](TDM &dm) -> db::CachedView & { return *dm.cdsClientes; };
    j.inserir = &novoCliente;
    j.gravar = [](TDM &dm, Prompts &pr) { gravarCliente(dm, pr); };
    // The import asks for confirmation first and then for a file. Declining either step returns
    // before importarClientesCsv touches the view.
    j.importar = [](Shell &shell, TDM &dm) {
        Prompts &pr = shell.prompts();
        const QString aviso = QStringLiteral(
            "ATENÇÃO!!! O arquivo obrigatoriamente terá que ser na extensão .CSV\n\n"
            "Os informações terão que estar nesta ordem: \n"
            "Referencia, Nome Resumido, Tipo IMP, Tipo EXP, Tipo FAB,\n"
            "Nome, Endereço, Número, Complemento, Bairro, CEP,\n"
            "Cidade, UF, Código Pais, Nome Pais, Contato, Telefone,\n"
            "Procuração, Tipo Pessoa, CNPJ, CPF, Exterior,\n"
            "Inscrição Estadual, Inscrição Municipal/RG.\n\n"
            "Confirma a importação do arquivo?");
        // Only an explicit "Sim" goes on; the default button is also "Sim", so Enter confirms.
        if (pr.mensagem(Icone::Aviso, QStringLiteral("Atenção"), aviso, BotaoSim | BotaoNao, BotaoSim) != BotaoSim)
            return;
        const QString arquivo = pr.abrirArquivo(QStringLiteral("Importar CSV de clientes"), QString(),
                                                QStringLiteral("Arquivos CSV (*.csv);;Todos os arquivos (*)"));
        // An empty name, meaning no file was chosen, imports nothing.
        if (!arquivo.isEmpty())
            importarClientesCsv(dm, pr, arquivo);
    };
    return j;
}

// The description is built afresh for each window, so changes to janelaClientes show up on the
// next opening.
TfrmClientes::TfrmClientes(Shell &shell, TDM &dm, QWidget *parent) : TfrmCadastroParte(shell, dm, janelaClientes(), parent)
{
}

} // namespace vestra
