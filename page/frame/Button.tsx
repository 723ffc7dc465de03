import type { ButtonHTMLAttributes } from "react";
import { joinClasses } from "./joinClasses";

export type ButtonVariant = "default" | "primary" | "ghost" | "outline" | "danger" | "subtle";
export type ButtonSize = "sm" | "md" | "icon" | "icon-sm";

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> {
  variant?: ButtonVariant;
  size?: ButtonSize;
}

export function Button({ variant = "default", size = "md", className, ...rest }: ButtonProps) {
  return <button {...rest} type="button" className={joinClasses("btn", "btn-" + variant, "btn-" + size, className)} />;
}
