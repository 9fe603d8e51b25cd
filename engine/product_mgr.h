// Installed products of the maker, and the pre-scan work some of them need
// before the trouble files are read.
#pragma once

#include <map>
#include <memory>

#include "engine/check_env.h"
#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

class IProductPreScanHandler {
 public:
  virtual ~IProductPreScanHandler() = default;
  // 0 on success; failures only reach the trace.
  virtual ErrorCode PreScan(const CCheckEnv& env) = 0;
};

// The antivirus product: exports its logs of the last five days with its own
// command-line tool into the scan's temporary folder, where the product-log
// checks read them.
class CPreScanV5EZ2007 final : public IProductPreScanHandler {
 public:
  ErrorCode PreScan(const CCheckEnv& env) override;

  // The tool's date filter from the start day to today.
  static WString FormatDateFilter(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth, int toDay);
  // The log names the tool is asked for, in order.
  static const WStringArray& LogNames();
};

class CProductMgr {
 public:
  // Registers the pre-scan handlers.
  CProductMgr();
  CProductMgr(const CProductMgr&) = delete;
  CProductMgr& operator=(const CProductMgr&) = delete;

  void ClearProducts();
  // Registers a product name (exact case); a second registration changes
  // nothing.
  bool AddProduct(WStringView name);
  bool IsInstalled(WStringView name) const;
  // Every registered name, lower-cased, in the order registered.
  void GetProducts(WStringArray* names) const;
  // Runs the pre-scan handler of every registered product that has one (the
  // lookup is by the lower-cased name).
  void PreScanAll(const CCheckEnv& env);

 private:
  std::map<WString, std::unique_ptr<IProductPreScanHandler>> m_mapPreScan;
  WStringArray m_arrInstalled;
};

}  // namespace solvix
