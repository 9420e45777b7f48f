/*
 * Handlers for the three system routes, built the same way as the network ones. Each awaits one
 * global::App query, then either answers its error text with success -1 or moves the value into
 * the matching response record and writes it as JSON.
 */
#include "server/api/system.hpp"

#include "global/global.hpp"
#include "models/response_system_cpu.hpp"
#include "models/response_system_info.hpp"
#include "models/response_system_memory.hpp"
#include "server/api/respond.hpp"

namespace api {

boost::asio::awaitable<void> SystemMemoryGET(engine::Context& ctx) {
  errors::Result<models::SystemMemory> memory = co_await global::App->GetSystemMemory();
  // A failure is also answered with status 200; only success -1 in the body marks it, as the
  // status tests check.
  if (!memory) co_return co_await WriteError(ctx, std::move(memory).error().message, -1);
  models::ResponseSystemMemory answer;
  answer.Result = std::move(*memory);
  co_await WriteJSON(ctx, answer);
}

boost::asio::awaitable<void> SystemCpuGET(engine::Context& ctx) {
  errors::Result<models::SystemCPU> cpu = co_await global::App->GetSystemCpu();
  if (!cpu) co_return co_await WriteError(ctx, std::move(cpu).error().message, -1);
  models::ResponseSystemCPU answer;
  answer.Result = std::move(*cpu);
  co_await WriteJSON(ctx, answer);
}

boost::asio::awaitable<void> SystemInfoGET(engine::Context& ctx) {
  errors::Result<models::SystemInfo> info = co_await global::App->GetSystemInfo();
  if (!info) co_return co_await WriteError(ctx, std::move(info).error().message, -1);
  models::ResponseSystemInfo answer;
  answer.Result = std::move(*info);
  co_await WriteJSON(ctx, answer);
}

}  // namespace api
