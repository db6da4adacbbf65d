#pragma once
// The accounts data module for the rules that work on it without owning it.

class TdmAccounts;

// The accounts data module (dmAccounts of AcDataMdl.h); raises MolvoError "The accounts data module is not
// created." before it is.
TdmAccounts &AccountsModule();
